// Build step: decodes, checks and sorts the rule registry document and writes
// it in the packed form the program embeds. A registry that does not load
// fails the build with its error, instead of every run of the program.
//
//     valmoro_registry_pack <registry.json> <output>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "logic/registry/registry.hpp"
#include "logic/registry/registry_pack.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <registry.json> <output>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string document{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const std::optional<valmoro::logic::Registry> registry = valmoro::logic::LoadRegistryFromJSON(document, &error);
    if (!registry) {
        std::fprintf(stderr, "%s: the rule registry %s does not load: %s\n", argv[0], argv[1], error.c_str());
        return 1;
    }
    const std::string packed = valmoro::logic::PackRegistry(*registry);
    // Written beside the output and renamed over it, so that an interrupted
    // build never leaves a cut pack behind for the next one to embed.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::perror(argv[0]);
        return 1;
    }
    return 0;
}
