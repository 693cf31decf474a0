/* A small program that uses px6 through its public header only. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <px6.h>

static void PX6_CALL OnError(DWORD code, const char* functionName, UINT_PTR user) {
    (void)user;
    printf("error callback: code %u in %s\n", (unsigned)code, functionName);
}

int main(void) {
    char version[20];
    HGLOBAL list = NULL;
    DWORD size = 0;

    px6_Initialize(NULL);
    px6_GetPixmoraVersion(version);
    printf("library version: %s\n", version);
    px6_SetErrorCallback(OnError, 0);

    /* A banded job through the worker pool: blend one 1024 x 1024 RGBA image
       onto another at half opacity; the rows are split over the pool. */
    {
        const DWORD w = 1024, h = 1024, channels = 4;
        unsigned char* bottom = (unsigned char*)malloc(w * h * channels);
        unsigned char* top = (unsigned char*)malloc(w * h * channels);
        if (bottom && top) {
            memset(bottom, 200, w * h * channels);
            memset(top, 100, w * h * channels);
            px6_SetWorkerThreadCount(8);
            if (px6_OverlayImage(bottom, w, h, channels, w * channels, top, w, h, w * channels, 0, 0, 0.5, 0.0, 0, 0))
                printf("overlay on the pool: first sample %u (200 blended with 100 at 0.5)\n", bottom[0]);
            else
                printf("overlay failed with error %u\n", (unsigned)px6_GetLastError());
        }
        free(bottom);
        free(top);
    }

    /* Record an error the way an export does, then read the thread's list. */
    px6_SetLastError(PX_ERR_BADARG, "example");
    printf("last error: %u\n", (unsigned)px6_GetLastError());
    px6_GetErrorList(&list, &size, 0);
    if (list) {
        printf("error list (%u bytes):\n%s", (unsigned)size, (const char*)list);
        GlobalFree(list);
    }
    px6_Exit();
    return 0;
}
