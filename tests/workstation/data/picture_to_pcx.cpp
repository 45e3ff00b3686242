// For the end-to-end tests: the picture of a .47s file exported as PCX by the
// workstation's own loader and exporter. Usage: picture_to_pcx IN.47S OUT.PCX (DOS paths).
#include <cstdio>

#include "data/data_file.h"
#include "data/picture.h"
#include "dos/file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_to_pcx IN.47S OUT.PCX\n");
        return 2;
    }
    int handle = dos::open(argv[1], dos::RDONLY | dos::BINARY);
    if (handle < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    FileIdentity identity;
    initIdentity(identity);
    PictureObject picture;
    if (readIdentity(identity, handle) != 0 || picture.loadPictureFile(handle) != 0) {
        std::fprintf(stderr, "%s is not a picture file\n", argv[1]);
        return 1;
    }
    dos::close(handle);
    if (picture.decodePicture() == 0 || picture.exportPcx(argv[2]) != 0) {
        std::fprintf(stderr, "cannot export %s\n", argv[2]);
        return 1;
    }
    return 0;
}
