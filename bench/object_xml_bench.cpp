// Loading a saved object tree of about 1 MB with Object::loadFromXML, next to a plain parse of the same
// bytes by the XML library, to keep the cost of reading entries small beside the parse itself; and
// making the elements of the same tree, whose many small elements hold a few attributes each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tinyxml.h>
#include <unistd.h>

#include "FacetObject.h"

namespace {

using Facet::ObjectEntry;

ObjectEntry* addValue(ObjectEntry& parent, const char* name, int type, double value) {
    ObjectEntry* entry = parent.addChild(name);
    entry->type = type;
    entry->NumberVal = value;
    entry->intVal = static_cast<int>(value);
    entry->boolVal = value != 0;
    return entry;
}

// A save file as a game keeps one: entities with scalar fields, nested containers, arrays of values
// and arrays of unnamed arrays (paths of points).
void fillTree(ObjectEntry& root, int entities) {
    root.type = ObjectEntry::CONTAINER;
    root.name = "world";
    root.addChild("version", 3);
    root.addChild("title", "Benchmark world");
    ObjectEntry* list = root.addChild("entities");
    list->type = ObjectEntry::ARRAY;
    for (int i = 0; i < entities; i++) {
        ObjectEntry* entity = list->addChild("");
        entity->addChild("id", i);
        entity->addChild("name", "entity_" + Facet::String::IntToString(i));
        addValue(*entity, "x", ObjectEntry::FLOAT, i * 1.25 + 0.5);
        addValue(*entity, "y", ObjectEntry::FLOAT, i * -0.75 - 0.125);
        addValue(*entity, "visible", ObjectEntry::BOOL, i % 3 != 0);
        entity->addChild("note", i % 5 == 0 ? "" : "a plain note & more");
        ObjectEntry* stats = entity->addChild("stats");
        stats->addChild("health", 100 - i % 100);
        stats->addChild("level", i % 17);
        addValue(*stats, "speed", ObjectEntry::FLOAT, 1.0 / (1 + i % 7));
        ObjectEntry* tags = entity->addChild("tags");
        tags->type = ObjectEntry::ARRAY;
        tags->addChild("", "npc");
        tags->addChild("", i % 2 ? "friendly" : "hostile");
        ObjectEntry* path = entity->addChild("path");
        path->type = ObjectEntry::ARRAY;
        for (int p = 0; p < 3; p++) {
            ObjectEntry* point = path->addChild("");
            point->type = ObjectEntry::ARRAY;
            addValue(*point, "", ObjectEntry::FLOAT, p * 10.5 + i);
            addValue(*point, "", ObjectEntry::FLOAT, p * -3.25);
        }
    }
}

// The saved file and its bytes, made once in a temporary folder that is removed at exit.
struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "facet-object-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        path = folder + "/world.xml";
        Facet::Object tree;
        fillTree(tree.root, 1300);
        if (!tree.saveToXML(path)) std::abort();
        tree.root.Clear();
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Fixture() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string folder;
    std::string path;
    std::string text;
};

const Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// The load prints a line per file; keep it out of the benchmark's report.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved;
};

void BM_ObjectLoadFromXML(benchmark::State& state) {
    const Fixture& data = fixture();
    QuietStdout quiet;
    for (auto _ : state) {
        Facet::Object tree;
        if (!tree.loadFromXML(data.path)) state.SkipWithError("load failed");
        state.PauseTiming();
        tree.root.Clear();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = static_cast<double>(data.text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(data.text.size()));
}

void BM_TinyXmlParse(benchmark::State& state) {
    const Fixture& data = fixture();
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(data.text.c_str());
        if (document.Error()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(data.text.size()));
}

void BM_ObjectCreateElements(benchmark::State& state) {
    Facet::Object tree;
    fillTree(tree.root, 1300);
    for (auto _ : state) {
        TiXmlElement* element = tree.createElementFromObjectEntry(&tree.root);
        benchmark::DoNotOptimize(element);
        state.PauseTiming();
        delete element;
        state.ResumeTiming();
    }
    tree.root.Clear();
}

} // namespace

BENCHMARK(BM_ObjectCreateElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectLoadFromXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyXmlParse)->Unit(benchmark::kMillisecond);
