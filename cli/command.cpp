/*
 * Sorts a subcommand's arguments into options and operands by its OptionSpec table, and gives the
 * subcommands what they need to read the result and report misuse. A single pass runs from left to
 * right and stores each option under its short name, whichever spelling was used, so callers look
 * everything up by one character. The first mistake fills error and ends the pass with what was
 * gathered so far still in the result, so callers test error before anything else.
 */
#include "cli/command.h"

#include <iostream>

namespace tarnwick::cli {
namespace {

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char name) {
    for (const OptionSpec& spec : specs)
        if (spec.shortName == name) return &spec;
    return nullptr;
}

const OptionSpec* FindLong(const std::vector<OptionSpec>& specs, const std::string& name) {
    for (const OptionSpec& spec : specs)
        if (name == spec.longName) return &spec;
    return nullptr;
}

// "-lR": several options that take no value, written together.
bool GroupOfFlags(const std::vector<OptionSpec>& specs, const std::string& arg) {
    if (arg.size() < 3) return false;
    for (std::size_t k = 1; k < arg.size(); ++k) {
        const OptionSpec* spec = FindShort(specs, arg[k]);
        // One unknown letter, or one that takes a value, rejects the whole group; ParseArgs then
        // reads the first letter alone, so with 'o' taking a value "-oDIR" is 'o' with "DIR".
        if (!spec || spec->takesValue) return false;
    }
    return true;
}

}  // namespace

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
    ParsedArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        // Parsing goes on after this, so a mistake further along still sets error.
        if (arg == "--help") {
            parsed.help = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        const OptionSpec* spec = nullptr;
        std::optional<std::string> inlineValue;
        if (arg[1] != '-' && GroupOfFlags(specs, arg)) {
            for (std::size_t k = 1; k < arg.size(); ++k) parsed.options.emplace_back(arg[k], "");
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            // In "--output=DIR" the '=' is at 8, so the name is the 6 characters from 2.
            spec = FindLong(specs, arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2));
            if (!spec) {
                parsed.error = "unrecognized option '" + arg + "'";
                return parsed;
            }
            // An '=' with nothing after it gives an empty value, which still counts as given.
            if (eq != std::string::npos) inlineValue = arg.substr(eq + 1);
        } else {
            spec = FindShort(specs, arg[1]);
            if (!spec) {
                parsed.error = std::string("invalid option -- '") + arg[1] + "'";
                return parsed;
            }
            if (arg.size() > 2) inlineValue = arg.substr(2);
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                parsed.error = "option '" + arg + "' takes no value";
                return parsed;
            }
            parsed.options.emplace_back(spec->shortName, "");
            continue;
        }
        if (!inlineValue) {
            if (i + 1 == args.size()) {
                parsed.error = std::string("option '") + arg + "' requires a value";
                return parsed;
            }
            // Takes the next argument whatever it looks like, even "--" or another option, and
            // steps past it so that the loop does not read it again.
            inlineValue = args[++i];
        }
        parsed.options.emplace_back(spec->shortName, *inlineValue);
    }
    return parsed;
}

std::optional<std::string> OptionValue(const ParsedArgs& parsed, char shortName) {
    std::optional<std::string> value;
    for (const auto& [name, text] : parsed.options)
        if (name == shortName) value = text;
    return value;
}

int UsageError(const char* command, const std::string& message) {
    std::cerr << kProgram << ' ' << command << ": " << message << '\n'
              << "Try '" << kProgram << ' ' << command << " --help' for more information.\n";
    return 2;
}

}  // namespace tarnwick::cli
