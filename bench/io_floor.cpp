// io_floor: the cost of moving a file's bytes, the floor a solver's time is
// compared with.  Reads IN and writes its bytes unchanged to OUT, in blocks of
// 1 MiB, in one process; exit status 0 on success, 1 with a message otherwise.
// With BYTES it then also allocates and zero-fills that many bytes of fresh
// memory, once: the cost of first touching the pages a program's tables need,
// which no program holding them can avoid.
//
//   io_floor pyramid.in floor.out            // floor.out: pyramid.in's bytes
//   io_floor pyramid.in floor.out 26000000   // and touches 26 MB besides
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: io_floor IN OUT [BYTES]\n", stderr);
        return 1;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got != 0 && std::fwrite(block.data(), 1, got, out) != got) {
            std::perror(argv[2]);
            return 1;
        }
        if (got < block.size()) break;
    }
    if (std::ferror(in)) {
        std::perror(argv[1]);
        return 1;
    }
    std::fclose(in);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    if (argc == 4) {
        std::vector<char> fresh(std::strtoull(argv[3], nullptr, 10));
        // Volatile stores, one per page, so the touching cannot be optimised away.
        volatile char* const pages = fresh.data();
        for (std::size_t k = 0; k < fresh.size(); k += 4096) pages[k] = 1;
    }
    return 0;
}
