// A stand-in system tool for the child-process tests: writes 1 MB to standard error, then the content of
// the file "<its own path>.stdout" (when there is one) to standard output, then another 1 MB to standard
// error, and exits with status 3.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void flood(std::FILE *stream)
{
    const std::string chunk(64 * 1024, 'e');
    for (int i = 0; i < 16; ++i)
        std::fwrite(chunk.data(), 1, chunk.size(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    flood(stderr);
    if (argc < 1)
        return 2;
    std::string path = argv[0];
    path += ".stdout";
    std::ifstream output(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    flood(stderr);
    return 3;
}
