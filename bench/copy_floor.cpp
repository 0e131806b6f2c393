// The copy floor of a document: reads a file in the requests scrivlet makes
// (256 KiB) and writes as many bytes as its document has, in the writes
// scrivlet makes (1 MiB), each read's bytes copied into the piece being
// filled, as it goes, translating nothing. What scrivlet costs beyond this
// is its translation.
//
//   copy_floor INPUT OUTPUT BYTES
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: copy_floor INPUT OUTPUT BYTES\n");
        return 2;
    }
    constexpr std::size_t kRead = 256 * 1024;
    constexpr std::size_t kPiece = 1024 * 1024;
    int in = open(argv[1], O_RDONLY);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    struct stat st;
    if (in == -1 || out == -1 || fstat(in, &st) != 0) return 1;
    const double growth = st.st_size > 0 ? std::strtod(argv[3], nullptr) / static_cast<double>(st.st_size) : 0;
    std::vector<unsigned char> block(kRead);
    std::vector<unsigned char> piece(kPiece);
    double owed = 0;
    std::size_t held = 0;
    auto put = [&](std::size_t size) {
        // The block's bytes, again and again, up to the share of the document it stands for.
        for (std::size_t at = 0; at < size;) {
            std::size_t take = std::min({size - at, kPiece - held, block.size()});
            std::memcpy(piece.data() + held, block.data(), take);
            held += take;
            at += take;
            if (held == kPiece) {
                if (write(out, piece.data(), kPiece) != static_cast<ssize_t>(kPiece)) std::exit(1);
                held = 0;
            }
        }
    };
    for (ssize_t got; (got = read(in, block.data(), kRead)) > 0;) {
        owed += static_cast<double>(got) * growth;
        auto size = static_cast<std::size_t>(owed);
        owed -= static_cast<double>(size);
        put(size);
    }
    put(static_cast<std::size_t>(owed + 0.5));
    if (held > 0 && write(out, piece.data(), held) != static_cast<ssize_t>(held)) return 1;
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
