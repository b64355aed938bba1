#pragma once

// The head that the command-line tools' arguments share: an operand (a word not starting
// with '-', '-' alone, anything after "--"), --help or -h, --version, and an option's value
// written as "--name=VALUE" or as the next argument. Each tool reads its own options on top.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TArgumentReader {
public:
    enum class TKind { Operand, Help, Version, Option };

    explicit TArgumentReader(const std::vector<std::string>& arguments) : FArguments(arguments) {}

    // Moves to the next argument, passing over the "--" that ends the options; false at the end.
    bool Next()
    {
        while (++FIndex < FArguments.size()) {
            if (FOptionsEnded || Argument() != "--")
                return true;
            FOptionsEnded = true;
        }
        return false;
    }

    const std::string& Argument() const { return FArguments[FIndex]; }

    TKind Kind() const
    {
        const std::string& argument = Argument();
        if (FOptionsEnded || argument.size() < 2 || argument[0] != '-')
            return TKind::Operand;
        if (argument == "--help" || argument == "-h")
            return TKind::Help;
        if (argument == "--version")
            return TKind::Version;
        return TKind::Option;
    }

    // The argument is the option name, alone or as "name=VALUE".
    bool Named(const std::string& name) const
    {
        const std::string& argument = Argument();
        return argument == name || (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=');
    }

    // The value of the option name that the argument holds: what follows "name=", else the next
    // argument, which is then passed over; none when there is no next argument.
    std::optional<std::string> Value(const std::string& name)
    {
        const std::string& argument = Argument();
        if (argument.size() > name.size() && argument[name.size()] == '=')
            return argument.substr(name.size() + 1);
        if (FIndex + 1 < FArguments.size())
            return FArguments[++FIndex];
        return std::nullopt;
    }

    // The arguments after this one that are left.
    size_t Left() const { return FArguments.size() - FIndex - 1; }
    // The argument n places after this one, below Left(); Skip passes over n of them.
    const std::string& Ahead(size_t n) const { return FArguments[FIndex + n]; }
    void Skip(size_t n) { FIndex += n; }

private:
    const std::vector<std::string>& FArguments;
    size_t FIndex = static_cast<size_t>(-1);
    bool FOptionsEnded = false;
};

// The options of a tool that stopped at a wrong argument: only the error is set.
template <typename TOptions>
TOptions UsageError(std::string error)
{
    TOptions failed;
    failed.Error = std::move(error);
    return failed;
}
