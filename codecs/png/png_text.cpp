/*
 * Edits the thread's two PNG text lists and pulls text records or the ICC profile out of a PNG
 * stream. Both readers make their own libpng structures, run png_read_info on the caller's stream
 * inside RunPngGuarded, and copy the wanted data while those structures are still in scope. A
 * libpng failure comes back from the guard as a code in st.error, and nothing is copied then.
 */
#include "codecs/png/png_text.h"

#include <cstring>
#include <new>

namespace px {

void ClearPngInputTexts(PngThreadSettings& settings) {
    settings.inputTexts.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back as well.
    settings.inputTexts.shrink_to_fit();
}

void ClearPngOutputTexts(PngThreadSettings& settings) {
    settings.outputTexts.clear();
    settings.outputTexts.shrink_to_fit();
}

bool DeletePngTexts(std::vector<PngTextRecord>& list, const char* text, const char* key, uint32_t mode) {
    if (mode > 2) return false;
    size_t kept = 0;
    // Compacts in place: with records A, B, C and only B matching, C moves to slot 1, kept ends at
    // 2 and the resize drops slot 2. Survivors keep their order.
    for (size_t i = 0; i < list.size(); ++i) {
        const PngTextRecord& r = list[i];
        // Both comparisons run in every mode, so text and key must both be valid strings even when
        // the mode ignores one of them.
        const bool keyMatch = r.key == key;
        const bool textMatch = r.text == text;
        const bool match = mode == 0 ? (keyMatch && textMatch) : mode == 1 ? keyMatch : textMatch;
        if (!match) {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    }
    list.resize(kept);
    return true;
}

void CollectPngTexts(png_structp png, png_infop info, std::vector<PngTextRecord>& list) {
    list.clear();
    png_textp texts = nullptr;
    const int n = png_get_text(png, info, &texts, nullptr);
    if (n < 1 || !texts) return;
    list.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        PngTextRecord r;
        // libpng gives an iTXt's length in its own field.
        const bool international = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE;
        if (texts[i].text) r.text.assign(texts[i].text, international ? texts[i].itxt_length : texts[i].text_length);
        if (texts[i].key) r.key = texts[i].key;
        r.compressed = texts[i].compression == PNG_TEXT_COMPRESSION_zTXt ? 1u : 0u;
        list.push_back(std::move(r));
    }
}

}  // namespace px

BOOL ReadPngTextChunks(CPXIO* source, std::vector<PngTextRecord>& list, OperationStatus& st) {
    st.error = 0;
    px::PngReadStructs s;
    if (!s.Create()) {
        st.error = PX_ERR_PNGSTRUCT;
        return FALSE;
    }
    png_structp png = s.png;
    png_infop info = s.info;
    auto step = [&]() -> uint32_t {
        png_set_read_fn(png, source, px::PngReadData);
        png_read_info(png, info);
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_PNGLIB, step);
    // The records are built outside the guard: no libpng call made there can fail.
    if (st.error == 0) px::CollectPngTexts(png, info, list);
    return st.error == 0;
}

BOOL ReadPngIccProfile(CPXIO* source, PXArray<unsigned char>& profile, OperationStatus& st) {
    st.error = 0;
    profile.Release();
    px::PngReadStructs s;
    if (!s.Create()) {
        st.error = PX_ERR_PNGSTRUCT;
        return FALSE;
    }
    png_structp png = s.png;
    png_infop info = s.info;
    // Declared outside the step because the copy happens after the guard returns. name and data
    // will point into memory libpng owns, which is why the profile is copied out before s ends.
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    png_uint_32 found = 0;
    auto step = [&]() -> uint32_t {
        png_set_read_fn(png, source, px::PngReadData);
        png_read_info(png, info);
        found = png_get_iCCP(png, info, &name, &compression, &data, &length);
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_PNGLIB, step);
    if (st.error) return FALSE;
    // found stays 0 when the stream has no iCCP chunk before the image data.
    if (!found || !data) {
        st.error = PX_ERR_NOICCPROFILE;
        return FALSE;
    }
    if (!profile.Resize(length)) {
        st.error = PX_ERR_OUTOFMEMORY;
        return FALSE;
    }
    if (length) std::memcpy(profile.Data(), data, length);
    return TRUE;
}
