// army_check: decides whether an army answer is right.
//
// usage: army_check IN OUT ANS [REPORT]           Polygon's call
//        army_check IN ANS FEEDBACK_DIR/ < OUT    the ICPC format's
// (tools/judge/checker_io.h: how each reports.  IN is not read.)
//
// The army answer is unique, so OUT must hold ANS's numbers, value for value
// as written, separated by any white space.  Both files are read as streams
// of tokens side by side, and judging stops at the first token that differs:
// memory stays a few blocks whatever either file's size.
//   0 "ok: N numbers"
//   1 "wrong: ..."   where OUT parts from ANS
//   3 "fail: ..."    ANS cannot be read, or bad command line
//
//   ANS "1 3 1\n", OUT "1 3 1" or "1\n3  1\r\n"  ->  0
//   ANS as above,  OUT "1 3"                     ->  1 (number 3 missing)
#include "tools/judge/checker_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr char help[] =
    "usage: army_check IN OUT ANS [REPORT]          (Polygon)\n"
    "       army_check IN ANS FEEDBACK_DIR/ < OUT   (ICPC)\n"
    "Decides whether OUT holds the numbers of the army answer ANS, each as\n"
    "written there, separated by any white space.  IN is not read.\n"
    "Exit status: 0 correct, 1 wrong, 3 unreadable ANS or bad command line;\n"
    "under the ICPC call 42 correct, 43 wrong, 1 otherwise, with the verdict\n"
    "in FEEDBACK_DIR/judgemessage.txt.\n";

judge::verdict compare(judge::byte_stream& answer, judge::byte_stream& out) {
    judge::token want, got;
    for (std::size_t number = 1;; ++number) {
        const bool more = judge::next_token(answer, want);
        const bool given = judge::next_token(out, got);
        if (answer.failed()) return {3, "fail: cannot read the answer"};
        if (out.failed()) return {1, "wrong: cannot read the output"};
        if (!more && !given) {
            return {0, "ok: " + std::to_string(number - 1) +
                           (number == 2 ? " number" : " numbers")};
        }
        if (!more) {
            return {1, "wrong: the output goes on after the answer's " +
                           std::to_string(number - 1) + " numbers: " + got.shown() + " at " +
                           got.where()};
        }
        if (!given) {
            return {1, "wrong: number " + std::to_string(number) + " is missing: the output ends before " +
                           want.shown()};
        }
        if (want.length > judge::token::kept) {
            return {3, "fail: the answer's number " + std::to_string(number) + " is longer than any army number"};
        }
        if (want.length != got.length || want.text != got.text) {
            return {1, "wrong: number " + std::to_string(number) + " at " + got.where() + " is " + got.shown() +
                           ", expected " + want.shown()};
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    judge::call c;
    const int refused = judge::start(
        argc, argv, help, "army_check: name the input, output and answer files (see --help)", c,
        false);
    if (refused >= 0) return refused;
    std::FILE* answer = std::fopen(c.answer.c_str(), "rb");
    if (answer == nullptr) {
        return judge::report(c, {3, "fail: " + c.answer + ": cannot open: " +
                                        std::strerror(errno)});
    }
    std::FILE* out = judge::open_output(c);
    if (out == nullptr) {
        std::fclose(answer);
        return judge::report(c, {1, "wrong: " + c.output + ": cannot open: " +
                                        std::strerror(errno)});
    }
    judge::byte_stream answer_stream(answer), out_stream(out);
    const judge::verdict v = compare(answer_stream, out_stream);
    std::fclose(answer);
    if (out != stdin) std::fclose(out);
    return judge::report(c, v);
}
