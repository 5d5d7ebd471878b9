// graylevel-formc: compiles the form descriptions and the main icon into the resource table that
// is linked into the program, at build time.
//
//   graylevel-formc --resources <dir> [--form <NAME>=<file.dfm>]... [--icon <file.xpm>]
//                   [--out <file.cpp> [--include <header>] [--depfile <file.d>]]
//                   [--rc <file.rc> [--depfile <file.d>]] [--binary-out <file>]
//   graylevel-formc --picture <file.bmp> --binary-out <file>
//
//   --resources   directory that `@bitmap 'name'` references inside the forms are relative to
//   --form        a form's text description, embedded as the RCDATA resource NAME (e.g. TFORM1)
//   --icon        a 32 x 32 XPM of at most 16 colours, embedded as ICON "#1" and GROUP_ICON
//                 "MAINICON"
//   --out         the generated C++ source defining ProgramResources()
//   --include     how that source includes Resources.hpp (default "Resources.hpp")
//   --rc          instead of a C++ source, a resource script for windres; each form's binary
//                 stream is written beside it as <file>.<NAME>.bin and the icon as <file>.ico
//   --depfile     a Makefile rule naming every input read, @bitmap files included, for the build
//   --binary-out  the binary form stream of the only --form, alone (tests, fuzz seeds)
//   --picture     with --binary-out: the BMP file as the binary value a picture property stores
//
// A fault in an input prints "<file>:<line>: expected <what>" and exits with status 1; a bad
// command line exits with status 2.

#include "Files.hpp"
#include "FormcError.hpp"
#include "ResourceSource.hpp"
#include "TextFormCompiler.hpp"
#include "XpmIcon.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FormInput
{
    std::string Name;
    fs::path File;
};

struct Options
{
    std::optional<fs::path> ResourcesDir;
    std::vector<FormInput> Forms;
    std::optional<fs::path> Icon;
    std::optional<fs::path> Out;
    std::string Include = "Resources.hpp";
    std::optional<fs::path> DepFile;
    std::optional<fs::path> BinaryOut;
    std::optional<fs::path> Rc;
    std::optional<fs::path> Picture;
};

class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Resource names become string literals in the generated source and match without regard to
// case, so they are kept to plain identifiers.
bool IsResourceName(std::string_view Name)
{
    if (Name.empty() || Name.size() > 255)
        return false;
    for (char c : Name) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    return !(Name[0] >= '0' && Name[0] <= '9');
}

Options ParseOptions(int Argc, char** Argv)
{
    Options options;
    for (int i = 1; i < Argc; ++i) {
        std::string_view option = Argv[i];
        if (i + 1 >= Argc)
            throw UsageError("expected a value after " + std::string(option));
        std::string value = Argv[++i];
        if (option == "--resources") {
            options.ResourcesDir = value;
        } else if (option == "--form") {
            std::size_t equals = value.find('=');
            if (equals == std::string::npos || !IsResourceName(value.substr(0, equals)) ||
                equals + 1 == value.size())
                throw UsageError("expected --form NAME=file, got " + value);
            options.Forms.push_back({value.substr(0, equals), value.substr(equals + 1)});
        } else if (option == "--icon") {
            options.Icon = value;
        } else if (option == "--out") {
            options.Out = value;
        } else if (option == "--include") {
            options.Include = value;
        } else if (option == "--depfile") {
            options.DepFile = value;
        } else if (option == "--rc") {
            options.Rc = value;
        } else if (option == "--binary-out") {
            options.BinaryOut = value;
        } else if (option == "--picture") {
            options.Picture = value;
        } else {
            throw UsageError("unknown option " + std::string(option));
        }
    }
    if (options.Picture) {
        if (!options.BinaryOut || options.Out || options.Rc || options.ResourcesDir ||
            !options.Forms.empty() || options.Icon)
            throw UsageError("expected --picture <file.bmp> with --binary-out <file> alone");
        return options;
    }
    if (!options.ResourcesDir)
        throw UsageError("expected --resources <dir>");
    if (!options.Out && !options.Rc && !options.BinaryOut)
        throw UsageError("expected --out <file.cpp>, --rc <file.rc> or --binary-out <file>");
    if (options.Out && options.Rc)
        throw UsageError("expected either --out or --rc, not both");
    if (options.BinaryOut && options.Forms.size() != 1)
        throw UsageError("expected exactly one --form with --binary-out");
    if (options.DepFile && !options.Out && !options.Rc)
        throw UsageError("expected --out or --rc with --depfile");
    return options;
}

std::string ReadText(const fs::path& Path)
{
    std::optional<std::vector<std::uint8_t>> bytes = Formc::ReadFileBytes(Path);
    if (!bytes)
        throw Formc::FormcError(Path.string() + ": expected a readable file");
    return std::string(bytes->begin(), bytes->end());
}

std::vector<std::uint8_t> Bytes(std::string_view Text)
{
    return std::vector<std::uint8_t>(Text.begin(), Text.end());
}

// Make reads spaces as separators, so they are escaped in the names.
std::string DepFileName(const fs::path& Path)
{
    std::string escaped;
    for (char c : fs::absolute(Path).lexically_normal().string()) {
        if (c == ' ' || c == '#')
            escaped += '\\';
        else if (c == '$')
            escaped += '$';
        escaped += c;
    }
    return escaped;
}

// Writes each resource's bytes beside the script and returns the script naming them.
std::string WriteResourceScriptFiles(const fs::path& Script,
                                     std::span<const Formc::EmbeddedResource> Resources,
                                     std::span<const std::uint8_t> IconFile)
{
    const fs::path stem = fs::absolute(Script).lexically_normal().replace_extension();
    std::vector<Formc::ScriptResource> lines;
    for (const Formc::EmbeddedResource& resource : Resources) {
        if (resource.Type != Formc::ResourceType::RcData)
            continue;
        fs::path file = stem;
        file += "." + resource.Name + ".bin";
        Formc::WriteFileReplacing(file, resource.Data);
        lines.push_back({resource.Name, "RCDATA", file.string()});
    }
    if (!IconFile.empty()) {
        fs::path file = stem;
        file += ".ico";
        Formc::WriteFileReplacing(file, IconFile);
        lines.push_back({"MAINICON", "ICON", file.string()});
    }
    return Formc::ResourceScript(lines);
}

std::vector<std::uint8_t> PictureFilePayload(const fs::path& Path)
{
    std::optional<std::vector<std::uint8_t>> bytes = Formc::ReadFileBytes(Path);
    if (!bytes)
        throw Formc::FormcError(Path.string() + ": expected a readable file");
    switch (Formc::CheckPictureFile(*bytes)) {
    case Formc::PictureFileFault::None:
        break;
    case Formc::PictureFileFault::NotBmp:
        throw Formc::FormcError(Path.string() + ": expected a BMP file");
    case Formc::PictureFileFault::TooLarge:
        throw Formc::FormcError(Path.string() + ": expected a file smaller than 4 GiB");
    }
    return Formc::PicturePayload(*bytes);
}

int Run(const Options& Options)
{
    if (Options.Picture) {
        Formc::WriteFileReplacing(*Options.BinaryOut, PictureFilePayload(*Options.Picture));
        return 0;
    }

    std::vector<Formc::EmbeddedResource> resources;
    std::vector<fs::path> inputs;
    std::vector<std::uint8_t> firstStream;
    std::vector<std::uint8_t> iconFile;

    for (const FormInput& form : Options.Forms) {
        Formc::CompiledForm compiled =
            Formc::CompileTextForm(ReadText(form.File), form.File.string(), *Options.ResourcesDir);
        inputs.push_back(form.File);
        inputs.insert(inputs.end(), compiled.ReferencedFiles.begin(),
                      compiled.ReferencedFiles.end());
        if (firstStream.empty())
            firstStream = compiled.Stream;
        resources.push_back({Formc::ResourceType::RcData, form.Name, std::move(compiled.Stream)});
    }
    if (Options.Icon) {
        Formc::IconResources icon =
            Formc::CompileXpmIcon(ReadText(*Options.Icon), Options.Icon->string());
        inputs.push_back(*Options.Icon);
        iconFile = std::move(icon.File);
        resources.push_back({Formc::ResourceType::Icon, "#" + std::to_string(Formc::IconImageId),
                             std::move(icon.Image)});
        resources.push_back({Formc::ResourceType::GroupIcon, "MAINICON", std::move(icon.Group)});
    }

    if (Options.BinaryOut)
        Formc::WriteFileReplacing(*Options.BinaryOut, firstStream);
    if (Options.Rc)
        Formc::WriteFileReplacing(
            *Options.Rc, Bytes(WriteResourceScriptFiles(*Options.Rc, resources, iconFile)));
    if (Options.Out)
        Formc::WriteFileReplacing(*Options.Out,
                                  Bytes(Formc::ResourceSource(resources, Options.Include)));
    if (Options.DepFile) {
        std::string rule = DepFileName(Options.Out ? *Options.Out : *Options.Rc) + ":";
        for (const fs::path& input : inputs)
            rule += " \\\n  " + DepFileName(input);
        rule += "\n";
        Formc::WriteFileReplacing(*Options.DepFile, Bytes(rule));
    }
    return 0;
}

} // namespace

int main(int Argc, char** Argv)
{
    try {
        return Run(ParseOptions(Argc, Argv));
    } catch (const UsageError& error) {
        std::cerr << "graylevel-formc: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
