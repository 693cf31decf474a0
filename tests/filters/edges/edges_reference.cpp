/*
 * Collects reference cases and answers for them by name from a single run of the Python script.
 * Cases are stored as they register; the first Reference call makes RunAll write their samples and
 * a JSON manifest to a temporary directory, start the script and read its doubles back into a map.
 * Later calls only look up that map, so a case has to be registered before the first lookup.
 */
#include "filters/edges/edges_reference.h"

#include <fstream>
#include <map>
#include <sstream>

namespace edgetest {

namespace {

// A static inside a function is built on first use. Registration runs while other source files
// initialise their globals, in an unspecified order, so a plain global vector might not exist yet.
std::vector<RefCase>& Cases() {
    static std::vector<RefCase> cases;
    return cases;
}

std::map<std::string, std::vector<double>> RunAll() {
    std::map<std::string, std::vector<double>> results;
    if (!HavePython()) return results;
    pxtest::TempDir dir;
    std::ostringstream manifest;
    manifest << "[";
    auto& cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        RefCase& c = cases[i];
        if (c.prepare) c.prepare(c);
        const std::string in = dir.File("src" + std::to_string(i) + ".raw");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the script opens it.
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.src.data()), static_cast<std::streamsize>(c.src.size()));
        manifest << (i ? ", " : "") << "{" << c.json << ", \"type\": \"" << c.type << "\", \"width\": " << c.width
                 << ", \"height\": " << c.height << ", \"channels\": " << c.channels << ", \"src\": \"" << in
                 << "\", \"ref\": \"" << dir.File("ref" + std::to_string(i) + ".raw") << "\"";
        if (!c.blurred.empty()) {
            const std::string b = dir.File("blurred" + std::to_string(i) + ".raw");
            std::ofstream(b, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.blurred.data()), static_cast<std::streamsize>(c.blurred.size()));
            manifest << ", \"blurred\": \"" << b << "\"";
        }
        manifest << "}";
    }
    manifest << "]";
    const std::string manifestFile = dir.File("cases.json");
    std::ofstream(manifestFile) << manifest.str();
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../filters/edges/edges_reference.py";
    if (!pxtest::RunCommand("/usr/bin/python3 " + script + " " + manifestFile)) {
        ADD_FAILURE() << "edges_reference.py failed";
        return results;
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<double> ref(cases[i].outCount);
        std::ifstream f(dir.File("ref" + std::to_string(i) + ".raw"), std::ios::binary);
        f.read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size() * sizeof(double)));
        // A short or absent result file leaves the case out of the map, so the caller gets an
        // empty vector instead of partly filled samples.
        if (static_cast<size_t>(f.gcount()) == ref.size() * sizeof(double)) results[cases[i].name] = std::move(ref);
    }
    return results;
}

}  // namespace

bool Register(RefCase c) {
    Cases().push_back(std::move(c));
    return true;
}

bool HavePython() {
    static const bool there =
        pxtest::HaveTool("/usr/bin/python3") &&
        pxtest::RunCommand("/usr/bin/python3 -c 'import numpy, cv2, skimage' 2>/dev/null");
    return there;
}

const std::vector<double>& Reference(const std::string& name) {
    static const std::map<std::string, std::vector<double>> results = RunAll();
    static const std::vector<double> none;
    const auto it = results.find(name);
    return it == results.end() ? none : it->second;
}

}  // namespace edgetest
