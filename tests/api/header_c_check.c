/* Compiled as C: the public header must be valid C. */
#include <px6.h>

int px6_header_compiles_as_c(void) {
    char version[20];
    px6_GetPixmoraVersion(version);
    return version[0] == 'P' && px6_GetLastError() == PX_ERR_OK;
}
