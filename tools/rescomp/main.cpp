// rescomp: compiles a resource folder into the C++ tables that register it.
//   rescomp --prefix <Name> --out <file.cpp> <folder>
// Errors go to standard error as "file:line: message"; the exit status is
// then 1 and no output is written.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "ResourceScript.h"

int main(int argc, char** argv) {
    std::string prefix = "Res";
    std::string output;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--prefix") == 0 && i + 1 < argc) {
            prefix = argv[++i];
        } else if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (folder.empty() && argv[i][0] != '-') {
            folder = argv[i];
        } else {
            fprintf(stderr, "usage: rescomp --prefix <name> --out <file.cpp> <folder>\n");
            return 2;
        }
    }
    if (folder.empty() || output.empty()) {
        fprintf(stderr, "usage: rescomp --prefix <name> --out <file.cpp> <folder>\n");
        return 2;
    }
    std::remove(output.c_str());
    std::vector<Rescomp::SResourceSet> sets;
    std::vector<Rescomp::SDiagnostic> errors;
    if (!Rescomp::ReadFolder(folder, sets, errors) || !errors.empty()) {
        for (const Rescomp::SDiagnostic& error : errors) fprintf(stderr, "%s\n", error.Text().c_str());
        return 1;
    }
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Rescomp::EmitCpp(prefix, folder, sets);
        if (!out) {
            fprintf(stderr, "%s:1: cannot write the output\n", output.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        fprintf(stderr, "%s:1: cannot write the output\n", output.c_str());
        return 1;
    }
    return 0;
}
