/* A small program that uses px6 through its public header only. */
#include <stdio.h>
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
