/* A small program that uses px6 through its public header only. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <px6.h>

static void PX6_CALL OnError(DWORD code, const char* functionName, UINT_PTR user) {
    (void)user;
    printf("error callback: code %u in %s\n", (unsigned)code, functionName);
}

/* The end of the road of one request: write an image as a PNG file with a
   text chunk, then read it back from the file as 24-bit RGB with the
   generic reader, which finds the format from the data. */
static void WriteAndReadPng(const char* path) {
    const DWORD w = 64, h = 48;
    unsigned char* rgb = (unsigned char*)malloc(w * h * 3);
    HPXIO dest;
    HPXIO src;
    DWORD x, y, size, rw = 0, rh = 0;
    HGLOBAL block;
    if (!rgb) return;
    for (y = 0; y < h; ++y)
        for (x = 0; x < w; ++x) {
            rgb[(y * w + x) * 3] = (unsigned char)(x * 4);
            rgb[(y * w + x) * 3 + 1] = (unsigned char)(y * 5);
            rgb[(y * w + x) * 3 + 2] = 128;
        }
    px6_AddPNGOutputText("px6 example", "Software", 0);
    dest = px6_OpenFileDest(path, FALSE);
    size = px6_WritePNG(dest, rgb, w, h, w * 3, 8, 0, NULL, PX6_PNG_RGB, 0.45455, NULL, 0);
    if (px6_GetLastError() == PX_ERR_OK)
        printf("PNG written: %s, %u bytes\n", path, (unsigned)size);
    else
        printf("PNG write failed with error %u\n", (unsigned)px6_GetLastError());
    px6_CloseDest(dest);
    px6_ClearPNGOutputText();
    free(rgb);

    src = px6_OpenFileSource(path);
    block = px6_ReadImage(src, &rw, &rh, PX6_READIMAGE_RGB, 0);
    if (block && px6_GetLastError() == PX_ERR_OK) {
        const unsigned char* p = (const unsigned char*)block;
        printf("PNG read back: %u x %u, last pixel %u %u %u\n", (unsigned)rw, (unsigned)rh,
               p[(rw * rh - 1) * 3], p[(rw * rh - 1) * 3 + 1], p[(rw * rh - 1) * 3 + 2]);
    } else {
        printf("PNG read failed with error %u\n", (unsigned)px6_GetLastError());
    }
    if (block) GlobalFree(block);
    px6_CloseSource(src);
    remove(path);
}

/* Any image file the library reads, as 32-bit RGBA. */
static void ReadAnyFile(const char* path) {
    DWORD w = 0, h = 0;
    HPXIO src = px6_OpenFileSource(path);
    HGLOBAL block = px6_ReadImage(src, &w, &h, PX6_READIMAGE_RGBA, 0);
    if (block)
        printf("%s: %u x %u pixels read as RGBA\n", path, (unsigned)w, (unsigned)h);
    else
        printf("%s: not read, error %u\n", path, (unsigned)px6_GetLastError());
    if (block) GlobalFree(block);
    if (src) px6_CloseSource(src);
}

int main(int argc, char** argv) {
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

    /* The road of one request: write a JPEG to a file, open the file as a
       source, query its header, read it line by line and write the rows
       again as a second JPEG with a comment. */
    {
        const DWORD w = 320, h = 200;
        const char* first = "px6_example_in.jpg";
        const char* second = "px6_example_out.jpg";
        unsigned char* pixels = (unsigned char*)malloc(w * h * 3);
        unsigned char* row = (unsigned char*)malloc(w * 3);
        if (pixels && row) {
            DWORD x, y, bpp = 0, space = 0, coding = 0, rw = 0, rh = 0, index = 0;
            unsigned long sum = 0;
            ResolutionInfo res = {96.0, 96.0, 1};
            HPXIO dest, src;
            JpegReadHandle* reader;
            JpegWriteHandle* writer;
            for (y = 0; y < h; ++y)
                for (x = 0; x < w; ++x) {
                    pixels[(y * w + x) * 3 + 0] = (unsigned char)(x * 255 / w);
                    pixels[(y * w + x) * 3 + 1] = (unsigned char)(y * 255 / h);
                    pixels[(y * w + x) * 3 + 2] = 128;
                }
            dest = px6_OpenFileDest(first, FALSE);
            printf("wrote %s: %u bytes\n", first,
                   (unsigned)px6_WriteJPG(dest, pixels, w, h, 24, w * 3, 90, &res, 0));
            px6_CloseDest(dest);

            src = px6_OpenFileSource(first);
            if (src && px6_GetJPGDims(src, &rw, &rh, &bpp, &space, &coding, &res, 0))
                printf("header: %u x %u, %u bits, colour space %u, %.0f dpi\n", (unsigned)rw, (unsigned)rh,
                       (unsigned)bpp, (unsigned)space, res.x);
            px6_Seek(src, 0, PX6_SEEK_START);
            reader = px6_InitReadJPGLines(src, &rw, &rh, 24, 0);
            dest = px6_OpenFileDest(second, FALSE);
            px6_AddJPGOutputText("copied line by line by the px6 example");
            writer = px6_InitWriteJPGLines(dest, rw, rh, 85, 24, &res, 0);
            for (y = 0; reader && writer && y < rh; ++y) {
                if (!px6_ReadNextJPGLine(reader, row, &index) || !px6_WriteNextJPGLine(writer, row)) break;
                for (x = 0; x < rw * 3; ++x) sum += row[x];
            }
            if (reader) px6_DestroyReadJPGLines(reader);
            if (writer && px6_DestroyWriteJPGLines(writer))
                printf("read %u rows (mean sample %lu), wrote %s: %u bytes\n", (unsigned)(index + 1),
                       sum / ((unsigned long)rw * rh * 3), second, (unsigned)px6_CloseDest(dest));
            else
                px6_CloseDest(dest);
            px6_ClearJPGOutputText();
            px6_CloseSource(src);
            remove(first);
            remove(second);
        }
        free(pixels);
        free(row);
    }

    WriteAndReadPng("px6_example.png");
    /* Files named on the command line, whatever their format. */
    for (int i = 1; i < argc; ++i) ReadAnyFile(argv[i]);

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
