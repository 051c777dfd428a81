// stdio_adapter.cpp: lets a solver that reads NAME.in and writes NAME.out in
// its working directory answer a judge that gives the test on standard input
// and takes the answer from standard output, as the ICPC problem package
// format does.  It is compiled beside the solver's own unchanged sources
// (`g++ -O2 -std=c++17 *.cpp`) and is the same file for every solver of both
// tasks.
//
// How it works: a static object of this file is built before main.  It
// copies standard input, byte for byte, into pyramid.in and gives the same
// bytes the name army.in (a hard link, or a copy where links fail), so
// whichever task the solver answers finds its input; it also keeps a second
// descriptor of the original standard output, since bounds_solver and
// prefix_solver reopen standard output on their output file.  When the
// process ends normally (main returned, or std::exit), the object's
// destructor flushes the solver's streams, then copies pyramid.out or
// army.out, whichever the solver wrote, to that original standard output
// unchanged.  The solver's exit status stays as it was; a failed copy ends
// the run with status 1 rather than hand over part of an answer.  A solver
// that ends by a signal leaves nothing to copy.
//
// What it needs from the judge: a working directory the submission may
// write (problem.yaml says allow_file_writing: true), with room for the
// input once and the answer twice, and an output limit that counts those
// files beside standard output.  It keeps one 64 KiB buffer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace {

constexpr const char* input_names[] = {"pyramid.in", "army.in"};
constexpr const char* output_names[] = {"pyramid.out", "army.out"};

class stdio_adapter {
public:
    stdio_adapter() {
#if __has_include(<unistd.h>)
        // The standard library cannot keep standard output apart from a
        // later freopen of stdout; a duplicate descriptor can.
        original_output_ = dup(1);
#endif
        if (!save_input()) {
            std::fputs("stdio_adapter: cannot copy standard input into pyramid.in\n", stderr);
            std::_Exit(1);
        }
    }

    stdio_adapter(const stdio_adapter&) = delete;
    stdio_adapter& operator=(const stdio_adapter&) = delete;

    ~stdio_adapter() {
        std::cout.flush();
        std::fflush(nullptr);
        for (const char* name : output_names) {
            std::ifstream answer(name, std::ios::binary);
            if (!answer.is_open()) continue;
            if (!copy_out(answer)) {
                std::fputs("stdio_adapter: cannot copy the answer to standard output\n", stderr);
                std::_Exit(1);
            }
            break;
        }
    }

private:
    static bool save_input() {
        std::ofstream file(input_names[0], std::ios::binary | std::ios::trunc);
        char buffer[1 << 16];
        for (;;) {
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
            if (got > 0) file.write(buffer, static_cast<std::streamsize>(got));
            if (got < sizeof buffer) break;
        }
        file.close();
        if (std::ferror(stdin) != 0 || !file) return false;
        std::error_code error;
        std::filesystem::remove(input_names[1], error);
        std::filesystem::create_hard_link(input_names[0], input_names[1], error);
        if (error) {
            std::filesystem::copy_file(input_names[0], input_names[1],
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
        return !error;
    }

    bool copy_out(std::ifstream& answer) const {
        char buffer[1 << 16];
        while (answer) {
            answer.read(buffer, sizeof buffer);
            const std::size_t got = static_cast<std::size_t>(answer.gcount());
            if (got > 0 && !put(buffer, got)) return false;
        }
        return !answer.bad();
    }

    bool put(const char* data, std::size_t size) const {
#if __has_include(<unistd.h>)
        if (original_output_ >= 0) {
            while (size > 0) {
                const ssize_t wrote = write(original_output_, data, size);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote <= 0) return false;
                data += wrote;
                size -= static_cast<std::size_t>(wrote);
            }
            return true;
        }
#endif
        return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
    }

    int original_output_ = -1;
};

const stdio_adapter adapter;

}  // namespace
