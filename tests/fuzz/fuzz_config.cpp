// libFuzzer harness of the configuration file reader and of the command-line
// options: the input is read as a configuration file, and its NUL-separated
// parts as the arguments of a command line.
#include "ConfigOptions.h"
#include "FuzzCommon.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietOnce();
    const QString file = fuzz::inputFile(data, size, ".cfg");
    ConfigOptions options;
    fuzz::require(options.readConfigFile(file), "the scratch file opens");

    // argv: the NUL-terminated parts of the input (the last one terminated
    // here), as the C runtime would hand them over.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::vector<char *> argv;
    argv.push_back(text.data());
    for (size_t i = 0; i + 1 < text.size(); i++)
        if (text[i] == '\0')
            argv.push_back(text.data() + i + 1);
    options.parseArgs(int(argv.size()), argv.data());

    fuzz::require(options.keys.size() == options.values.size(), "a value per key");
    for (int i = 0; i < options.keys.size(); i++) {
        fuzz::require(options.contains(options.keys.at(i)), "every key found");
        fuzz::require(options.value(options.keys.at(i)) == options.values.at(i), "the first value of a key");
    }
    return 0;
}
