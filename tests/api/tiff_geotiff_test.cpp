// GeoTIFF through the public interface, on files made by geotifcp: keys and
// transforms against listgeo's report, files without keys, and the order in
// which the two readers are destroyed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "px6.h"

namespace {

// Makes small GeoTIFF files in a temporary folder and compares what the px6 GeoTIFF reader finds
// in them with what listgeo prints. The fixture writes a plain gray TIFF with px6_WriteTIFF, and
// geotifcp copies it while adding the keys of a metadata text. Each test then stacks three handles
// on the result: a source, a TIFF reader on the source and a GeoTIFF reader on the TIFF reader.
// They are released in the reverse order, except in the test that destroys the TIFF reader early.
// Without the two tools the fixture skips every test.
constexpr const char* kGeotifcp = "/usr/bin/geotifcp";
constexpr const char* kListgeo = "/usr/bin/listgeo";

// libgeotiff's value type codes.
constexpr DWORD kGeoShort = 2;
constexpr DWORD kGeoAscii = 5;

// Collects standard output until the pipe closes. The result is empty when the pipe cannot be
// opened, and the exit status is dropped, so callers have to judge a run by its text.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// X_OK asks for execute permission, so a tool that is present but not executable counts as
// missing.
bool Exists(const char* path) { return access(path, X_OK) == 0; }

// One tie point puts raster (0, 0) at model (440720, 3751320), and a pixel is 60 wide and 30 high.
// Model y falls as the row number grows, so raster (20, 10) lies at 440720 + 1200 = 441920 and
// 3751320 - 300 = 3751020. The citation has 24 characters; its count of 25 includes the closing
// zero.
const char* kKeyedMeta =
    "Geotiff_Information:\n"
    "   Version: 1\n"
    "   Key_Revision: 1.0\n"
    "   Tagged_Information:\n"
    "      ModelTiepointTag (2,3):\n"
    "         0                0                0\n"
    "         440720           3751320          0\n"
    "      ModelPixelScaleTag (1,3):\n"
    "         60               30               0\n"
    "      End_Of_Tags.\n"
    "   Keyed_Information:\n"
    "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
    "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
    "      ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_11N\n"
    "      PCSCitationGeoKey (Ascii,25): \"UTM Zone 11 N with NAD27\"\n"
    "      End_Of_Keys.\n"
    "   End_Of_Geotiff.\n";

// The same frame with neither tags nor keys: key lookups have nothing to find and there is no tie
// point or scale to build a transform from.
const char* kEmptyMeta =
    "Geotiff_Information:\n"
    "   Version: 1\n"
    "   Key_Revision: 1.0\n"
    "   Tagged_Information:\n"
    "      End_Of_Tags.\n"
    "   Keyed_Information:\n"
    "      End_Of_Keys.\n"
    "   End_Of_Geotiff.\n";

class GeoTiff : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Exists(kGeotifcp) || !Exists(kListgeo)) GTEST_SKIP() << "geotiff-bin (geotifcp, listgeo) not installed";
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/px6geo.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // dir_ is still empty after a skip or a failed mkdtemp, and rm must not run then.
        if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    }
    // A 20 x 10 gray TIFF of ours given the keys of a listgeo-format text.
    std::string MakeGeoTiff(const char* name, const char* meta) {
        // base.tif and meta.txt are overwritten by each call within a test; only the file called
        // name is the result.
        const std::string base = dir_ + "/base.tif", text = dir_ + "/meta.txt", out = dir_ + "/" + name;
        std::vector<uint8_t> px(200, 128);
        HPXIO dest = px6_OpenFileDest(base.c_str(), FALSE);
        EXPECT_GT(px6_WriteTIFF(dest, px.data(), 20, 10, 8, 20, nullptr, 1, nullptr, 2), 0u);
        // Both the image and the text have to be closed before geotifcp runs, since another
        // process reads them from disk.
        px6_CloseDest(dest);
        FILE* f = fopen(text.c_str(), "w");
        fputs(meta, f);
        fclose(f);
        const std::string command = std::string(kGeotifcp) + " -g " + text + " " + base + " " + out + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }
    std::string dir_;
};

TEST_F(GeoTiff, KeysAndTransformsMatchListgeo) {
    const std::string path = MakeGeoTiff("geo.tif", kKeyedMeta);
    HPXIO src = px6_OpenFileSource(path.c_str());
    HPXTIFFREADER tiff = px6_CreateTIFFReader_TR(src, 0, 0);
    ASSERT_NE(tiff, nullptr);
    // A marker in the last error shows that creating the reader leaves the value alone.
    // px6_GeoTIFFGetTag below differs: its success sets the error to 0.
    px6_SetLastError(77, "marker");
    HPXGEOTIFFREADER geo = px6_GeoTIFFCreateReader(tiff, 0);
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(px6_GetLastError(), 77u) << "a success records nothing";

    struct Key {
        DWORD key;
        DWORD type;
        DWORD count;
        unsigned short value;  // SHORT keys
        const char* text;      // ASCII keys
        const char* listgeo;   // the line listgeo prints for it
    } keys[] = {
        {1024, kGeoShort, 1, 1, nullptr, "GTModelTypeGeoKey (Short,1): ModelTypeProjected"},
        {1025, kGeoShort, 1, 1, nullptr, "GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"},
        {3072, kGeoShort, 1, 26711, nullptr, "ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_11N"},
        {3073, kGeoAscii, 25, 0, "UTM Zone 11 N with NAD27", "PCSCitationGeoKey (Ascii,25)"},
    };
    // -no_norm limits listgeo to the raw tags and keys, which is enough for matching key lines;
    // the corner check further down runs it without the option.
    const std::string report = Output(std::string(kListgeo) + " -no_norm " + path);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_NE(report.find(k.listgeo), std::string::npos) << report;
        HGLOBAL data = nullptr;
        DWORD count = 0, type = 0;
        // Each successful lookup hands back a block that the caller has to release with
        // GlobalFree.
        ASSERT_TRUE(px6_GeoTIFFGetTag(geo, k.key, &data, &count, &type, 0));
        EXPECT_EQ(px6_GetLastError(), 0u);
        EXPECT_EQ(type, k.type);
        EXPECT_EQ(count, k.count);
        if (k.text)
            EXPECT_STREQ(static_cast<const char*>(data), k.text);
        else
            EXPECT_EQ(*static_cast<unsigned short*>(data), k.value);
        GlobalFree(data);
    }
    // The outputs start with non-zero junk, so the checks prove that a refused lookup clears all
    // three. count | type is 0 only when both are 0.
    HGLOBAL data = reinterpret_cast<HGLOBAL>(1);
    DWORD count = 5, type = 5;
    EXPECT_FALSE(px6_GeoTIFFGetTag(geo, 2048, &data, &count, &type, 0)) << "a key the file lacks";
    EXPECT_EQ(px6_GetLastError(), PX_ERR_GEOTIFFKEY);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count | type, 0u);

    // listgeo's corners: image corners and centre in model space.
    const std::string corners = Output(std::string(kListgeo) + " " + path);
    struct Corner {
        const char* label;
        // Raster positions count pixel edges, not pixel centres: the far corner of the 20 x 10
        // image is (20, 10) and its middle is (10, 5).
        double px, py;
    } cs[] = {{"Upper Left", 0, 0}, {"Lower Left", 0, 10}, {"Upper Right", 20, 0}, {"Lower Right", 20, 10},
              {"Center", 10, 5}};
    for (const Corner& c : cs) {
        SCOPED_TRACE(c.label);
        const size_t at = corners.find(c.label);
        ASSERT_NE(at, std::string::npos) << corners;
        double mx = 0, my = 0;
        // Takes the first parenthesis after the label. The blanks in the format match any run of
        // spaces, so listgeo's column padding does not matter.
        ASSERT_EQ(std::sscanf(corners.c_str() + corners.find('(', at), "( %lf , %lf )", &mx, &my), 2);
        double x = c.px, y = c.py;
        // The call converts x and y in place. For the centre, (10, 5) becomes 440720 + 600 =
        // 441320 and 3751320 - 150 = 3751170.
        EXPECT_TRUE(px6_GeoTIFFTranslateCoordinates(geo, &x, &y, PX6_GEOTIFF_TO_MODEL));
        EXPECT_NEAR(x, mx, 1e-3);
        EXPECT_NEAR(y, my, 1e-3);
        // Feeds the model position just computed back in. This way is compared with the exact
        // raster input and not with printed decimals, hence the much tighter tolerance.
        EXPECT_TRUE(px6_GeoTIFFTranslateCoordinates(geo, &x, &y, 0));
        EXPECT_NEAR(x, c.px, 1e-9);
        EXPECT_NEAR(y, c.py, 1e-9);
    }
    double x = 0, y = 0;
    EXPECT_FALSE(px6_GeoTIFFTranslateCoordinates(geo, nullptr, &y, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GeoTIFFTranslateCoordinates(nullptr, &x, &y, 1));

    EXPECT_TRUE(px6_DestroyGEOTIFFReader(geo, 0));
    // A destroyed handle has to be recognised as such, so the second call fails with a bad
    // argument.
    EXPECT_FALSE(px6_DestroyGEOTIFFReader(geo, 0)) << "already destroyed";
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_DestroyTIFFReader_TR(tiff, 0);
    px6_CloseSource(src);
}

// A GeoTIFF reader can be created on a file without any keys; the failures come only with the
// single lookups and with the transform.
TEST_F(GeoTiff, FileWithoutKeys) {
    const std::string path = MakeGeoTiff("empty.tif", kEmptyMeta);
    HPXIO src = px6_OpenFileSource(path.c_str());
    HPXTIFFREADER tiff = px6_CreateTIFFReader_TR(src, 0, 0);
    HPXGEOTIFFREADER geo = px6_GeoTIFFCreateReader(tiff, 0);
    ASSERT_NE(geo, nullptr);
    for (DWORD key : {1024u, 1025u, 2048u, 3072u}) {
        HGLOBAL data = nullptr;
        DWORD count = 1, type = 1;
        EXPECT_FALSE(px6_GeoTIFFGetTag(geo, key, &data, &count, &type, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_GEOTIFFKEY);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(count | type, 0u);
    }
    double x = 1, y = 1;
    EXPECT_FALSE(px6_GeoTIFFTranslateCoordinates(geo, &x, &y, 1)) << "no tie points or scale";
    px6_DestroyGEOTIFFReader(geo, 0);
    px6_DestroyTIFFReader_TR(tiff, 0);
    px6_CloseSource(src);
    EXPECT_EQ(px6_GeoTIFFCreateReader(nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// Destroying the TIFF reader first leaves the GeoTIFF reader refusing every
// use (instead of reaching a closed handle); destroying it still works.
TEST_F(GeoTiff, TiffReaderDestroyedFirst) {
    const std::string path = MakeGeoTiff("geo.tif", kKeyedMeta);
    HPXIO src = px6_OpenFileSource(path.c_str());
    HPXTIFFREADER tiff = px6_CreateTIFFReader_TR(src, 0, 0);
    HPXGEOTIFFREADER geo = px6_GeoTIFFCreateReader(tiff, 0);
    ASSERT_NE(geo, nullptr);
    ASSERT_TRUE(px6_DestroyTIFFReader_TR(tiff, 0));
    HGLOBAL data = nullptr;
    DWORD count = 0, type = 0;
    EXPECT_FALSE(px6_GeoTIFFGetTag(geo, 1024, &data, &count, &type, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    double x = 0, y = 0;
    EXPECT_FALSE(px6_GeoTIFFTranslateCoordinates(geo, &x, &y, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_DestroyGEOTIFFReader(geo, 0));
    px6_CloseSource(src);
}

}  // namespace
