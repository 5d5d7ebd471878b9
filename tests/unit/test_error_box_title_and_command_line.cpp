/*
 * Runs three text helpers over tables of inputs and exact expected strings: the wording shown in
 * an error box, the title derived from a program's path, and the single command line built from an
 * argument array. The tests share no state and compare whole strings.
 */
#include "Forms.hpp"
#include "Startup.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The code of the last character decides: '7' is 0x37 and '/' is 0x2F, both above '.' at 0x2E, so
// they gain a stop, while '!' at 0x21 and a line feed do not.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterAboveIt)
{
    struct Row
    {
        std::string Message;
        std::string Shown;
    };
    const Row rows[] = {
        {"", ""},
        {"Disk full", "Disk full."},
        {"External exception EEFFACE", "External exception EEFFACE."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"Range 1-", "Range 1-"},
        {"Two,", "Two,"},
        {"Line\r\n", "Line\r\n"},
        {"Really?", "Really?."},
        {"Folder /", "Folder /."},
        {"7", "7."},
        // A byte above 0x7F is compared as a code, not as a negative char.
        {"Caf\xC3\xA9", "Caf\xC3\xA9."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ErrorBoxText(row.Message), row.Shown) << "message: \"" << row.Message << '"';
}

TEST(ApplicationTitle, IsTheFileNameCutAtTheFirstDotWithItsFirstCharacterKept)
{
    struct Row
    {
        std::string FileName;
        std::string Title;
    };
    const std::string longName(300, 'G');
    // The two-byte character fills bytes 255 and 256, so a 255-byte limit falls inside it and the
    // title drops it whole, ending at 254.
    const std::string cutInsideCharacter = std::string(254, 'g') + "\xC3\xA9" + "x";
    const Row rows[] = {
        {"/usr/local/bin/graylevel", "graylevel"},
        {"/opt/GRAYLEVEL.EXE", "Graylevel"},
        {"/home/a.b/MyProg", "Myprog"},
        {"graylevel.tar.gz", "graylevel"},
        {"/tmp/.hidden", ""},
        {"", ""},
        {longName, "G" + std::string(254, 'g')},
        {cutInsideCharacter, std::string(254, 'g')},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TitleFromFileName(row.FileName), row.Title) << "file: " << row.FileName;
}

TEST(CommandLine, IsTheArgumentsAfterTheProgramName)
{
    struct Row
    {
        std::vector<const char*> Arguments;
        std::string Line;
    };
    // Inside a quoted argument, a backslash standing before a quote is doubled and the quote
    // itself is escaped.
    const Row rows[] = {
        {{"graylevel"}, ""},
        {{"graylevel", "-x", "file.bmp"}, "-x file.bmp"},
        {{"graylevel", "two words", ""}, "\"two words\" \"\""},
        {{"graylevel", "say \"hi\\\""}, "\"say \\\"hi\\\\\\\"\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CommandLineAfterProgramName(static_cast<int>(row.Arguments.size()),
                                              row.Arguments.data()),
                  row.Line);
}
