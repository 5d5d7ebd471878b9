/*
 * Compares a click on the form's button with merely writing its result. One benchmark repeats the
 * click; the other clicks once untimed, reads the file back, then repeats a bare open, write and
 * close. The gap is the cost of everything but the write.
 */
#include "ExtCtrls.hpp"
#include "Streams.hpp"
#include "Unit1.h"

#include "support/Bytes.hpp"
#include "support/FormFixture.hpp"
#include "support/TempDirectory.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char* ResultFile = "Image_Test01.bmp";

// Both benchmarks write the same file name in one fresh directory on the same file system, so
// they differ only in what runs before and around the write.
TestSupport::TempDirectory& Directory()
{
    static TestSupport::TempDirectory directory("graylevel-bench-");
    return directory;
}

std::unique_ptr<TForm1> LoadedForm()
{
    auto form = TestSupport::MakeForm();
    TMemoryStream source(TestSupport::SourcePictureBytes());
    form->Image1->Picture()->Bitmap()->LoadFromStream(source);
    return form;
}

void Button1ClickConversion(benchmark::State& State)
{
    // Makes the directory before timing starts; a later call finds it already made.
    Directory();
    auto form = LoadedForm();
    for (auto _ : State)
        form->Button1Click(form->Button1);
}
BENCHMARK(Button1ClickConversion);

void WriteFloor(benchmark::State& State)
{
    Directory();
    auto form = LoadedForm();
    form->Button1Click(form->Button1);
    const TestSupport::Bytes result = TestSupport::ReadFileBytes(ResultFile);
    for (auto _ : State) {
        const int file = ::open(ResultFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file < 0) {
            State.SkipWithError("open failed");
            break;
        }
        const ssize_t written = ::write(file, result.data(), result.size());
        ::close(file);
        // A failed write returns -1 and lands here too; the size is cast to signed so that both
        // sides compare as signed numbers.
        if (written != static_cast<ssize_t>(result.size())) {
            State.SkipWithError("short write");
            break;
        }
    }
}
BENCHMARK(WriteFloor);

} // namespace
