#include "ReaderEntries.hpp"

#include "support/Bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

// A failing row names its reader.
void PrintTo(const ReaderEntry& Entry, std::ostream* Out)
{
    *Out << Entry.Target;
}

namespace {

namespace fs = std::filesystem;

using TestSupport::Bytes;

// Sorted, so a failure names the same file first on every run.
std::vector<fs::path> FilesIn(const fs::path& Folder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(Folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class SavedInputs : public testing::TestWithParam<ReaderEntry>
{
};

// Every input the fuzzers once broke the rule with, and every hand-made seed, replayed through
// the same entry function: each is accepted or rejected with a documented message, and leaves
// no image, palette or control behind. Regression files keep the name libFuzzer gave them.
TEST_P(SavedInputs, KeepTheRule)
{
    const ReaderEntry entry = GetParam();
    const fs::path root = GRAYLEVEL_FUZZ_DIR;
    const std::string target(entry.Target);
    ASSERT_TRUE(fs::is_directory(root / "seeds" / target)) << "no seeds for " << target;
    for (const char* folder : {"regressions", "seeds"}) {
        for (const fs::path& file : FilesIn(root / folder / target)) {
            const Bytes bytes = TestSupport::ReadFileBytes(file);
            const ReadOutcome outcome = entry.Read(bytes);
            EXPECT_EQ(RuleBroken(outcome), std::nullopt) << file;
            // A seed says by its name which way it is meant to go, so a reader that starts
            // accepting a damaged seed, or refusing a valid one, shows here.
            const std::string name = file.filename().string();
            if (name.starts_with("valid-")) {
                EXPECT_EQ(outcome.Kind, ReadOutcome::OutcomeKind::Accepted)
                    << file << outcome.Message;
            } else if (name.starts_with("damaged-")) {
                EXPECT_EQ(outcome.Kind, ReadOutcome::OutcomeKind::Rejected) << file;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, SavedInputs, testing::ValuesIn(ReaderEntries),
                         [](const testing::TestParamInfo<ReaderEntry>& Info) {
                             return std::string(Info.param.Target);
                         });

// The rule itself: a case of each way an outcome can break it, so a harness that let everything
// through would fail here.
TEST(ReaderRule, RejectsWhatIsNotADocumentedOutcome)
{
    using OutcomeKind = ReadOutcome::OutcomeKind;
    struct Case
    {
        const char* What;
        ReadOutcome Outcome;
        bool Kept;
    };
    const Case cases[] = {
        {"accepted", {OutcomeKind::Accepted, "", "", 0, 0}, true},
        {"rejected", {OutcomeKind::Rejected, "EReadError", "Stream read error", 0, 0}, true},
        {"broken", {OutcomeKind::Broken, "std::out_of_range", "vector", 0, 0}, false},
        {"an image left alive", {OutcomeKind::Accepted, "", "", 1, 0}, false},
        {"a palette left alive",
         {OutcomeKind::Rejected, "EReadError", "Stream read error", 0, 1},
         false},
        {"one too many deleted", {OutcomeKind::Accepted, "", "", 0, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!RuleBroken(c.Outcome).has_value(), c.Kept) << c.What;
}

TEST(ReaderRule, DocumentedRejectionsOnlyPass)
{
    // An input that is not even a BMP header is a documented rejection; a form stream with a
    // property of a name no class has is reported with that name inside the fixed text.
    const Bytes notABitmap = {'P', 'K', 3, 4};
    const ReadOutcome bitmap = ReadAsBitmapFile(notABitmap);
    EXPECT_EQ(bitmap.Kind, ReadOutcome::OutcomeKind::Rejected);
    EXPECT_EQ(bitmap.Message, "Stream read error");

    const Bytes unknownProperty = {'T', 'P', 'F', '0', 6,   'T', 'F', 'o', 'r', 'm', '1', 5,
                                   'F', 'o', 'r', 'm', '1', 3,   'A', '-', '>', 2,   1,   0};
    const ReadOutcome form = ReadAsFormStream(unknownProperty);
    EXPECT_EQ(form.Kind, ReadOutcome::OutcomeKind::Rejected);
    EXPECT_EQ(form.ClassName, "EReadError");
    EXPECT_EQ(form.Message, "Error reading Form1->A->: Property A-> does not exist");
}

TEST(ReaderRule, MessagePatternsTakeAnyTextForEachPlaceholder)
{
    struct Case
    {
        const char* Text;
        const char* Pattern;
        bool Matches;
    };
    const Case cases[] = {
        {"Stream read error", "Stream read error", true},
        {"Stream read error.", "Stream read error", false},
        {"Class  not found", "Class %s not found", true},
        {"Class not found", "Class %s not found", false},
        {"Class TBitmap not found not found", "Class %s not found", true},
        {"Error reading a->b->c: Property x: y does not exist",
         "Error reading %s->%s: Property %s does not exist", true},
        {"Error reading a->b: Invalid property value",
         "Error reading %s->%s: Invalid property path", false},
        {"Error readingX->: Invalid property path", "Error reading %s->%s: Invalid property path",
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMessagePattern(c.Text, c.Pattern), c.Matches)
            << c.Text << " / " << c.Pattern;
}

} // namespace
