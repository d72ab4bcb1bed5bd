// Splits a command's arguments into options and positional words, refusing options the
// command does not know.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vhost
{
struct OptionSpec
{
    std::set<std::string> flags;          // take no value: --json
    std::set<std::string> valued;         // take one value: --block 256 or --block=256
};

class ParsedArguments
{
public:
    ParsedArguments (const std::vector<std::string>& arguments, const OptionSpec&, const std::string& command);

    bool has (const std::string& flag) const { return flagsSeen.count (flag) > 0; }
    std::optional<std::string> last (const std::string& option) const;
    std::vector<std::string> all (const std::string& option) const;
    const std::vector<std::string>& positional() const noexcept { return words; }

private:
    std::set<std::string> flagsSeen;
    std::map<std::string, std::vector<std::string>> values;
    std::vector<std::string> words;
};

// Whether a word names a plug-in (a .vst3 bundle, a .so module or any folder) rather
// than an audio file.
bool looksLikeBundle (const std::string& word);

// Strict conversions for option values; throw UsageError naming the option.
int parseWholeNumber (const std::string& text, const std::string& what);
double parsePositiveNumber (const std::string& text, const std::string& what);
} // namespace vhost
