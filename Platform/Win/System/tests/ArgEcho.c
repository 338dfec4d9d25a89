/* Writes its arguments after the first, each ended by a zero byte, to the
   file named by the first; exits with the number of arguments written. */
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    FILE* out = fopen(argv[1], "wb");
    if (out == NULL) return 101;
    for (int i = 2; i < argc; ++i) fwrite(argv[i], 1, strlen(argv[i]) + 1, out);
    fclose(out);
    return argc - 2;
}
