// cli.h: option parsing for the problem-setter tools.
//
// Options are "--name value" or "--name=value" for the options listed as
// taking a value, "--name" for those listed as flags; any other name is
// refused as unknown before anything else is read.  A bad command line is
// reported as one line "tool: message (try --help)" on stderr and exit
// status 2 (or the status the tool names).
//
//   options opts("pyramid_gen", argc, argv, {"help"}, {"n", "shape"});
//   std::int64_t n = opts.integer("n", 10, 1, 1000000);
//   std::string shape = opts.choice("shape", "random", {"random", "chain"});
//   opts.finish();   // refuses options nobody asked for
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <map>
#include <utility>
#include <set>
#include <string>
#include <vector>

namespace tools {

class options {
public:
    options(std::string tool, int argc, char** argv, const std::set<std::string>& flags,
            const std::set<std::string>& valued, int usage_status = 2)
        : tool_(std::move(tool)), usage_status_(usage_status) {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
                positional_.push_back(arg);
                continue;
            }
            std::string name = arg.substr(2), value;
            const std::size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            const bool is_flag = flags.count(name) != 0;
            if (!is_flag && valued.count(name) == 0) fail("unknown option --" + name);
            if (is_flag && eq != std::string::npos) {
                fail("option --" + name + " takes no value");
            }
            if (!is_flag && eq == std::string::npos) {
                if (i + 1 >= argc) fail("option --" + name + " needs a value");
                value = argv[++i];
            }
            if (values_.count(name) != 0) fail("option --" + name + " given twice");
            values_[name] = value;
        }
    }

    [[noreturn]] void fail(const std::string& message) const {
        std::cerr << tool_ << ": " << message << " (try --help)\n";
        std::exit(usage_status_);
    }

    bool flag(const std::string& name) {
        used_.insert(name);
        return values_.count(name) != 0;
    }

    std::string text(const std::string& name, const std::string& fallback) {
        used_.insert(name);
        const auto it = values_.find(name);
        return it == values_.end() ? fallback : it->second;
    }

    // A decimal integer in [lo, hi]; `fallback` when the option is absent.
    std::int64_t integer(const std::string& name, std::int64_t fallback, std::int64_t lo,
                         std::int64_t hi) {
        used_.insert(name);
        const auto it = values_.find(name);
        if (it == values_.end()) return fallback;
        const std::string& v = it->second;
        std::int64_t value = 0;
        bool ok = !v.empty() && v.size() <= 19;
        for (const char c : v) {
            if (c < '0' || c > '9') ok = false;
            if (!ok) break;
            const int digit = c - '0';
            // 19 digits may exceed the 64-bit range: refuse instead of overflowing.
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
                ok = false;
                break;
            }
            value = value * 10 + digit;
        }
        if (!ok || value < lo || value > hi) {
            fail("--" + name + " must be an integer from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ", not '" + v + "'");
        }
        return value;
    }

    std::string choice(const std::string& name, const std::string& fallback,
                       std::initializer_list<const char*> allowed) {
        const std::string v = text(name, fallback);
        std::string list;
        for (const char* a : allowed) {
            if (v == a) return v;
            list += list.empty() ? a : std::string(", ") + a;
        }
        fail("--" + name + " must be one of " + list + ", not '" + v + "'");
    }

    const std::vector<std::string>& positional() const { return positional_; }

    void no_positional() const {
        if (!positional_.empty()) fail("unexpected argument '" + positional_[0] + "'");
    }

    // Refuses every option that no accessor asked for (one the tool lists but
    // does not read in this run).
    void finish() const {
        for (const auto& entry : values_) {
            if (used_.count(entry.first) == 0) fail("unknown option --" + entry.first);
        }
    }

private:
    std::string tool_;
    int usage_status_;
    std::map<std::string, std::string> values_;
    std::set<std::string> used_;
    std::vector<std::string> positional_;
};

}  // namespace tools
