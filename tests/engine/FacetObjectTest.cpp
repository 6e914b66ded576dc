/*
 * Tests the entry tree of Object and its XML form in both directions. Tests build trees of
 * ObjectEntry and write them through saveToXML or createElementFromObjectEntry. They read them
 * back through loadFromXML or loadFromXMLString and compare trees as the one-line strings made by
 * describe. They cover how text is typed on reading, when an element reads as a container, array
 * or value, and which children become attributes. They also cover exact round trips of numbers,
 * strings, names and keys, appending loads, failed and too-deep loads, unwritable files,
 * typed-name prefixes, child lookup and the write time of large elements. Tree clears its root
 * when destroyed, and printCompact prints and then deletes one written element.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <sstream>
#include <string>
#include <tinyxml.h>

#include "DeepXML.h"
#include "FacetObject.h"
#include "TestFolder.h"

using Facet::Object;
using Facet::ObjectEntry;
using Facet::String;

namespace {

// An entry and its subtree in one line: name, type, the value of its kind, children in brackets.
std::string describe(const ObjectEntry& entry) {
    // Writes name:type, then =value for FLOAT, INT, BOOL and STRING, then children in brackets. As
    // the expectations show them, type numbers are 0 float, 1 int, 2 bool, 3 array, 4 string, 5
    // container, and -1 for a fresh entry. Precision 17 prints enough digits to tell any two
    // doubles apart.
    std::ostringstream out;
    out.precision(17);
    out << entry.name.contents << ':' << entry.type;
    switch (entry.type) {
    case ObjectEntry::FLOAT:
        out << '=' << entry.NumberVal;
        break;
    case ObjectEntry::INT:
        out << '=' << entry.intVal;
        break;
    case ObjectEntry::BOOL:
        out << '=' << (entry.boolVal ? "true" : "false");
        break;
    case ObjectEntry::STRING:
        out << "='" << entry.stringVal.contents << '\'';
        break;
    default:
        break;
    }
    if (!entry.children.empty()) {
        out << '[';
        for (size_t i = 0; i < entry.children.size(); i++)
            out << (i ? "," : "") << describe(*entry.children[i]);
        out << ']';
    }
    return out.str();
}

// addChild picks a type from its arguments; overwriting it afterwards is how arrays and typed
// scalars are made here.
ObjectEntry* addTyped(ObjectEntry& parent, const char* name, int type) {
    ObjectEntry* entry = parent.addChild(name);
    entry->type = type;
    return entry;
}

ObjectEntry* addFloat(ObjectEntry& parent, const char* name, double value) {
    ObjectEntry* entry = addTyped(parent, name, ObjectEntry::FLOAT);
    entry->NumberVal = value;
    return entry;
}

ObjectEntry* addBool(ObjectEntry& parent, const char* name, bool value) {
    ObjectEntry* entry = addTyped(parent, name, ObjectEntry::BOOL);
    entry->boolVal = value;
    return entry;
}

// Stream printing puts the whole element on one line without indentation, so expected text can be
// written inline. The element is deleted here, so pass one made for this call alone.
std::string printCompact(TiXmlElement* element) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element->Accept(&printer);
    delete element;
    return printer.Str();
}

// Clears the root of every tree a test fills, so that leak checking sees every entry released.
struct Tree : Object {
    ~Tree() override { root.Clear(); }
};

} // namespace

TEST(FacetObject, EveryKindSurvivesSaveAndLoad) {
    FacetTest::TestFolder folder;
    Tree tree;
    ObjectEntry& root = tree.root;
    root.type = ObjectEntry::CONTAINER;
    root.name = "settings";
    addFloat(root, "speed", 2.5);
    addFloat(root, "tiny", 1e-07);
    addFloat(root, "big", 1.5e20);
    // addChild with an int makes an INT child, and with text a STRING child. With a name alone it
    // makes a container, which describe shows as :5.
    root.addChild("lives", -3);
    addBool(root, "sound", true);
    addBool(root, "music", false);
    // Quotes, the ampersand and angle brackets must survive escaping and reading.
    root.addChild("player", "Ann & <Bo> \"q\"");
    root.addChild("motto", "");
    // An empty name is written as nil, here as the attribute nil="anon".
    root.addChild("", "anon");
    ObjectEntry* window = root.addChild("window");
    window->addChild("w", 640);
    window->addChild("pos")->addChild("x", 1);
    window->addChild("")->addChild("y", 2);
    // An array of mixed kinds whose unnamed members, including an empty string and a container,
    // are written as nil elements.
    ObjectEntry* scores = addTyped(root, "scores", ObjectEntry::ARRAY);
    scores->addChild("", 10);
    addFloat(*scores, "", 0.5);
    addBool(*scores, "", true);
    scores->addChild("", "x y");
    scores->addChild("", "");
    scores->addChild("")->addChild("z", 3);
    // Arrays nested in arrays, one of them empty, and an empty top-level array all keep their type
    // through the facetarray prefix.
    ObjectEntry* grid = addTyped(root, "grid", ObjectEntry::ARRAY);
    ObjectEntry* row = addTyped(*grid, "", ObjectEntry::ARRAY);
    row->addChild("", 1);
    row->addChild("", 2);
    addTyped(*grid, "", ObjectEntry::ARRAY);
    addTyped(*grid, "", ObjectEntry::ARRAY)->addChild("", 3);
    addTyped(root, "empty", ObjectEntry::ARRAY);

    ASSERT_TRUE(tree.saveToXML("tree.xml"));
    std::string text = folder.readFile("tree.xml");
    // Looks in the text for the declaration, the root element, the marked empty string, and the
    // nil and facetarray forms.
    for (const char* expected :
         {"<?xml version=\"1.0\" ?>", "<settings ", "facetstring:motto=\"\"", "nil=\"anon\"",
          "<facetarray:grid>", "<facetarray:nil>", "<facetstring:nil", "<facetarray:empty"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from\n" << text;

    Tree loaded;
    ASSERT_TRUE(loaded.loadFromXML("tree.xml"));
    // Reading back must rebuild the same tree, kinds and values included.
    EXPECT_EQ(describe(loaded.root), describe(root));
    // length counts the child elements read, not the scalars that were written as attributes.
    EXPECT_EQ(loaded.root.length, 4) << "child elements: window, scores, grid, empty";
}

TEST(FacetObject, ScalarsReadByTheirText) {
    // Attribute text and element text are typed by different rules. 12abc is a float 12 as an
    // attribute but a string as element text. true is a bool with intVal 1 as an attribute but 0
    // as element text. Out-of-range integers clamp to INT_MAX or INT_MIN, floats truncate toward
    // zero into intVal (-2.7 gives -2), and element text has its whitespace collapsed. A prefix
    // overrides the text, and stringVal keeps the text in every case.
    struct Case {
        const char* xml;
        int type;
        int intVal;
        double number;
        const char* text;
    } cases[] = {
        {"<r v=\"42\"/>", ObjectEntry::INT, 42, 42, "42"},
        {"<r v=\" -7\"/>", ObjectEntry::INT, -7, -7, " -7"},
        {"<r v=\"99999999999\"/>", ObjectEntry::INT, INT_MAX, INT_MAX, "99999999999"},
        {"<r v=\"-2.7\"/>", ObjectEntry::FLOAT, -2, -2.7, "-2.7"},
        // Exponent forms without a point are floats, not the integer before the "e".
        {"<r v=\"1e-07\"/>", ObjectEntry::FLOAT, 0, 1e-07, "1e-07"},
        {"<r v=\"1e+06\"/>", ObjectEntry::FLOAT, 1000000, 1e6, "1e+06"},
        {"<r v=\"12abc\"/>", ObjectEntry::FLOAT, 12, 12, "12abc"},
        {"<r v=\"true\"/>", ObjectEntry::BOOL, 1, 1, "true"},
        {"<r v=\"false\"/>", ObjectEntry::BOOL, 0, 0, "false"},
        {"<r v=\"nancy\"/>", ObjectEntry::STRING, 0, 0, "nancy"},
        {"<r v=\"a &amp; b\"/>", ObjectEntry::STRING, 0, 0, "a & b"},
        {"<r facetstring:v=\"42\"/>", ObjectEntry::STRING, 42, 42, "42"},
        {"<r><v>42</v></r>", ObjectEntry::INT, 42, 42, "42"},
        {"<r><v>12abc</v></r>", ObjectEntry::STRING, 12, 12, "12abc"},
        {"<r><v>1e-07</v></r>", ObjectEntry::FLOAT, 0, 1e-07, "1e-07"},
        {"<r><v>3.5</v></r>", ObjectEntry::FLOAT, 3, 3.5, "3.5"},
        {"<r><v>99999999999</v></r>", ObjectEntry::INT, INT_MAX, INT_MAX, "99999999999"},
        {"<r><v>-99999999999</v></r>", ObjectEntry::INT, INT_MIN, INT_MIN, "-99999999999"},
        {"<r><v>true</v></r>", ObjectEntry::BOOL, 0, 0, "true"},
        {"<r><v>  a \n  b  </v></r>", ObjectEntry::STRING, 0, 0, "a b"},
        {"<r><facetint:v>abc</facetint:v></r>", ObjectEntry::INT, 0, 0, "abc"},
    };
    // Each document holds one child, v, and every field of it is compared, so a change to any
    // single reading rule shows here.
    for (const Case& c : cases) {
        Tree tree;
        ASSERT_TRUE(tree.loadFromXMLString(c.xml)) << c.xml;
        ASSERT_EQ(tree.root.children.size(), 1u) << c.xml;
        const ObjectEntry& v = *tree.root.children[0];
        EXPECT_EQ(v.name.contents, "v") << c.xml;
        EXPECT_EQ(v.type, c.type) << c.xml;
        EXPECT_EQ(v.intVal, c.intVal) << c.xml;
        EXPECT_DOUBLE_EQ(v.NumberVal, c.number) << c.xml;
        EXPECT_EQ(v.stringVal.contents, c.text) << c.xml;
    }
    Tree booleans;
    // In describe's numbers, true read as an attribute or as element text is a bool (2), 0 is an
    // int (1) and 0.5 is a float (0).
    ASSERT_TRUE(booleans.loadFromXMLString("<r a=\"true\"><t>true</t><f>false</f><z>0</z><n>0.5</n></r>"));
    EXPECT_EQ(describe(booleans.root), "r:5[a:2=true,t:2=true,f:2=false,z:1=0,n:0=0.5]");
    // The float child still gets a boolVal, true because 0.5 is not zero.
    EXPECT_TRUE(booleans.root.children[4]->boolVal) << "a non-zero number is true";
}

TEST(FacetObject, ElementStructureDecidesContainerArrayOrValue) {
    // An element whose children all have different names reads as a container (5). Repeated names,
    // a child named nil or the facetarray prefix make an array (3), and nil stands for the empty
    // name. Comments are skipped, attributes become children ahead of elements, and length counts
    // child elements only.
    struct Case {
        const char* xml;
        const char* tree;
        int length;
    } cases[] = {
        {"<r><a/></r>", "r:5[a:5]", 1},
        {"<r><a/><a/></r>", "r:3[a:5,a:5]", 2},
        {"<r><nil/><b/></r>", "r:3[:5,b:5]", 2},
        {"<facetarray:r><a/></facetarray:r>", "r:3[a:5]", 1},
        {"<r x=\"1\"><c/><!-- note --><d y=\"2\"/></r>", "r:5[x:1=1,c:5,d:5[y:1=2]]", 2},
        {"<r y=\"2\">text<c z=\"1\"/></r>", "r:4='text'[y:1=2]", 0},
        {"<facetarray:nil><facetarray:nil><nil>1</nil></facetarray:nil><facetarray:nil/></facetarray:nil>",
         ":3[:3[:1=1],:3]", 2},
        {"<facetstring:s/>", "s:4=''", 0},
        {"<facetcontainer:nil/>", ":5", 0},
    };
    for (const Case& c : cases) {
        Tree tree;
        ASSERT_TRUE(tree.loadFromXMLString(c.xml)) << c.xml;
        EXPECT_EQ(describe(tree.root), c.tree) << c.xml;
        EXPECT_EQ(tree.root.length, c.length) << c.xml;
    }
}

TEST(FacetObject, WritesScalarChildrenAsAttributesAndTheRestAsElements) {
    // Scalar children become attributes in child order. 2.0 is written as 2, and the second n puts
    // its value in the first n's place. The empty string carries facetstring, and the NUL byte is
    // written as a character reference.
    Tree tree;
    ObjectEntry& root = tree.root;
    root.type = ObjectEntry::CONTAINER;
    root.name = "r";
    addFloat(root, "two", 2.0);
    addFloat(root, "pi", 3.14159265);
    addFloat(root, "big", 1234567);
    addFloat(root, "small", 0.0001);
    root.addChild("n", 7);
    root.addChild("n", "second");
    addBool(root, "b", false);
    root.addChild("e", "");
    root.addChild("z", String("ab\0c", 4));
    // The array takes the facetarray prefix, and its unnamed members become nil elements.
    ObjectEntry* list = addTyped(root, "list", ObjectEntry::ARRAY);
    list->addChild("", 1);
    list->addChild("")->addChild("a", "x");
    // An entry with both a value and children becomes an element whose text is the value, with
    // scalar children as attributes and the rest as elements. An UNTYPED entry becomes an empty
    // element.
    ObjectEntry* value = root.addChild("v", 5);
    value->addChild("k", 1);
    value->addChild("c");
    addTyped(root, "u", ObjectEntry::UNTYPED);

    EXPECT_EQ(printCompact(tree.createElementFromObjectEntry(&root)),
              "<r two=\"2\" pi=\"3.14159265\" big=\"1234567\" small=\"0.0001\" n=\"second\" b=\"false\" "
              "facetstring:e=\"\" z=\"ab&#x00;c\"><facetarray:list><nil>1</nil><nil a=\"x\" /></facetarray:list>"
              "<v k=\"1\">5<c /></v><u /></r>");
    // No entry gives no element.
    EXPECT_EQ(tree.createElementFromObjectEntry(nullptr), nullptr);
}

namespace {

// Writes a tree whose root holds a copy of the childless model, as an attribute of a container or as
// an element of an array, and reads the printed text into read. Returns the text.
std::string writeAndRead(const ObjectEntry& model, bool asAttribute, Tree& read) {
    // A container root writes the scalar copy as an attribute, and an array root writes it as a
    // nil element.
    Tree written;
    written.root.name = "r";
    written.root.type = asAttribute ? ObjectEntry::CONTAINER : ObjectEntry::ARRAY;
    written.root.addChild(new ObjectEntry(model));
    std::string xml = printCompact(written.createElementFromObjectEntry(&written.root));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the enclosing function
    // and need it to return void. Callers skip their checks when nothing was read.
    EXPECT_TRUE(read.loadFromXMLString(xml)) << xml;
    EXPECT_EQ(read.root.children.size(), 1u) << xml;
    return xml;
}

// The number a script gets from the entry.
double numberOf(const ObjectEntry& entry) {
    return entry.type == ObjectEntry::INT ? entry.intVal : entry.NumberVal;
}

} // namespace

TEST(FacetObject, NumbersReadBackExactlyInTheirShortestText) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each value must be written as the shortest text that reads back to the same double. 0.1 +
    // 0.2 needs 17 digits, while 1e15 and larger use exponent form. Infinity is written 1e999, a
    // number too large for a double, so it reads back as infinity.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {123456789, "123456789"},
        {1234567, "1234567"},
        {3.14159265358979, "3.14159265358979"},
        {1e-07, "1e-07"},
        {1e15, "1e+15"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
        // Integral values that the readers would clamp to the int range, and negative zero, which they
        // would read as the integer 0, are written so that they read as floats.
        {2147483647, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648.0"},
        {-2147483649.0, "-2147483649.0"},
        {3e9, "3000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {0.0, "0"},
        {-0.0, "-0.0"},
        {inf, "1e999"},
        {-inf, "-1e999"},
    };
    for (const Case& c : cases) {
        ObjectEntry model;
        model.type = ObjectEntry::FLOAT;
        model.name = "v";
        model.NumberVal = c.value;
        // The attribute path and the element path must give the same text.
        for (bool asAttribute : {true, false}) {
            Tree read;
            std::string xml = writeAndRead(model, asAttribute, read);
            // writeAndRead has already reported a failed read.
            if (read.root.children.empty()) continue;
            const ObjectEntry& back = *read.root.children[0];
            EXPECT_EQ(back.stringVal.contents, c.text) << xml;
            // Integral values in the int range come back as INT and the others as FLOAT, so the
            // value is compared through numberOf.
            EXPECT_TRUE(back.type == ObjectEntry::FLOAT || back.type == ObjectEntry::INT) << xml;
            EXPECT_EQ(numberOf(back), c.value) << xml;
            // == treats 0 and -0 as equal, so the sign is checked separately.
            EXPECT_EQ(std::signbit(numberOf(back)), std::signbit(c.value)) << xml;
        }
    }
}

TEST(FacetObject, StringsThatWouldReadAsAnotherKindCarryTheStringPrefix) {
    // Text the reader would type as a number or a bool, or change by collapsing whitespace, is
    // marked with facetstring, as are the empty and blank strings. Text the reader keeps as a
    // string, such as nan, inf, True or truely, is written plain.
    struct Case {
        const char* text;
        bool marked;
    } cases[] = {
        {"007", true},    {"-1", true},     {"+3", true},     {".5", true},    {"3.", true},
        {"1e3", true},    {"1e", true},     {"12abc", true},  {" 7", true},    {"7 ", true},
        {"true", true},   {"false", true},  {" true ", true}, {"", true},      {"  ", true},
        {"hello", false}, {"nancy", false}, {"inf", false},   {"nan", false},  {"x y", false},
        {"-", false},     {".", false},     {"e5", false},    {"True", false}, {"truely", false},
    };
    for (const Case& c : cases) {
        ObjectEntry model;
        model.type = ObjectEntry::STRING;
        model.name = "v";
        model.stringVal = c.text;
        // getTypedName settles the marking before anything is written.
        EXPECT_EQ(model.getTypedName().contents, c.marked ? "facetstring:v" : "v") << "'" << c.text << "'";
        for (bool asAttribute : {true, false}) {
            Tree read;
            std::string xml = writeAndRead(model, asAttribute, read);
            if (read.root.children.empty()) continue;
            const ObjectEntry& back = *read.root.children[0];
            EXPECT_EQ(back.type, ObjectEntry::STRING) << xml;
            EXPECT_EQ(back.stringVal.contents, c.text) << xml;
        }
    }
}

// A name the reader takes back as it stands is written as itself; every other name (and the empty
// string, a number or a boolean as a key) is written in the key form, and each comes back exactly, as
// an attribute and as an element.
TEST(FacetObject, EveryNameAndKeyIsWrittenSoThatItReadsBack) {
    // writable says whether a KEY_NAME name may be written as itself; in every case here, the
    // other key types are written in key form.
    struct Case {
        std::string name;
        bool writable;
        int keyType;
    } cases[] = {
        {"a", true, ObjectEntry::KEY_NAME},
        {"", true, ObjectEntry::KEY_NAME},
        {"_x", true, ObjectEntry::KEY_NAME},
        {"a1.b-c_d", true, ObjectEntry::KEY_NAME},
        {"\xC3\xA9t\xC3\xA9", true, ObjectEntry::KEY_NAME},
        {"a b", false, ObjectEntry::KEY_NAME},
        {"1st", false, ObjectEntry::KEY_NAME},
        {"-x", false, ObjectEntry::KEY_NAME},
        {".x", false, ObjectEntry::KEY_NAME},
        {"a\"b", false, ObjectEntry::KEY_NAME},
        {"a>b", false, ObjectEntry::KEY_NAME},
        {"a=b", false, ObjectEntry::KEY_NAME},
        {" a", false, ObjectEntry::KEY_NAME},
        {"a\tb", false, ObjectEntry::KEY_NAME},
        {"\xEF\xBB\xBF", false, ObjectEntry::KEY_NAME},
        {"\xEF\xBB\xBF_a", false, ObjectEntry::KEY_NAME},
        {"a:b", false, ObjectEntry::KEY_NAME},
        {"nil", false, ObjectEntry::KEY_NAME},
        {"facetint:x", false, ObjectEntry::KEY_NAME},
        {"facetkey:sx", false, ObjectEntry::KEY_NAME},
        {std::string("a\0b", 3), false, ObjectEntry::KEY_NAME},
        {"\xC3", true, ObjectEntry::KEY_NAME},
        {"", false, ObjectEntry::KEY_STRING},
        {"-1.5", false, ObjectEntry::KEY_NUMBER},
        {"1e999", false, ObjectEntry::KEY_NUMBER},
        {"true", false, ObjectEntry::KEY_BOOLEAN},
    };
    for (const Case& c : cases) {
        std::string label = "'" + c.name + "' of kind " + std::to_string(c.keyType);
        ObjectEntry named;
        named.name.contents = c.name;
        if (c.keyType == ObjectEntry::KEY_NAME) {
            // Checked only for KEY_NAME cases, before keyType is changed.
            EXPECT_EQ(named.hasWritableName(), c.writable) << label;
        }
        named.keyType = c.keyType;
        std::string typedName = named.getTypedName().contents;
        // A writable name appears unchanged in the typed name, with the empty one as nil; any
        // other name must come out changed.
        EXPECT_EQ(typedName == (c.name.empty() ? "nil" : c.name), c.writable) << label << ": " << typedName;

        Tree written;
        written.root.name = "r";
        // The name goes once on a scalar, written as an attribute, and once on a container,
        // written as an element, so both writing paths are exercised.
        written.root.addChild(c.name, 1)->keyType = c.keyType;
        written.root.addChild(c.name)->keyType = c.keyType;
        std::string xml = printCompact(written.createElementFromObjectEntry(&written.root));
        Tree read;
        ASSERT_TRUE(read.loadFromXMLString(xml)) << xml;
        ASSERT_EQ(read.root.children.size(), 2u) << xml;
        // An element without a name makes its parent an array; a key never does.
        bool unnamed = c.name.empty() && c.keyType == ObjectEntry::KEY_NAME;
        EXPECT_EQ(read.root.type, unnamed ? ObjectEntry::ARRAY : ObjectEntry::CONTAINER) << xml;
        for (const ObjectEntry* back : read.root.children) {
            EXPECT_EQ(back->name.contents, c.name) << xml;
            EXPECT_EQ(back->keyType, c.keyType) << xml;
        }
    }
}

TEST(FacetObject, SecondLoadAppendsAndCountsOnlyItsOwnElements) {
    FacetTest::TestFolder folder;
    folder.writeFile("first.xml", "<r a=\"1\"><c/><c/></r>");
    Tree tree;
    ASSERT_TRUE(tree.loadFromXML("first.xml"));
    // The second load of the same file appends its children again; the repeated c elements make
    // the root an array.
    ASSERT_TRUE(tree.loadFromXML("first.xml"));
    EXPECT_EQ(describe(tree.root), "r:3[a:1=1,c:5,c:5,a:1=1,c:5,c:5]");
    // length counts only the elements of the latest load: the two c here, and the one d after the
    // next load.
    EXPECT_EQ(tree.root.length, 2);
    ASSERT_TRUE(tree.loadFromXMLString("<q b=\"2\"><d/></q>"));
    EXPECT_EQ(describe(tree.root), "q:5[a:1=1,c:5,c:5,a:1=1,c:5,c:5,b:1=2,d:5]")
        << "the last document's element decides the root's name and type";
    EXPECT_EQ(tree.root.length, 1);
}

TEST(FacetObject, FailedLoadsLogAndLeaveTheTreeAlone) {
    FacetTest::TestFolder folder;
    struct Case {
        const char* file;
        const char* content; // null: no such file
    } cases[] = {
        {"missing.xml", nullptr},
        {"empty.xml", ""},
        {"malformed.xml", "<r><a></r>"},
        {"truncated.xml", "<r a=\"1\"><b>"},
        {"no_element.xml", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n"},
        {"text_only.xml", "hello"},
        {"trailing.xml", "<r/><s"},
    };
    // Each case starts from a loaded tree, so a failure that touched the root's name, children or
    // length would show.
    for (const Case& c : cases) {
        if (c.content) folder.writeFile(c.file, c.content);
        Tree tree;
        ASSERT_TRUE(tree.loadFromXMLString("<keep x=\"1\"><c/></keep>"));
        std::string before = describe(tree.root);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tree.loadFromXML(c.file)) << c.file;
        std::string log = testing::internal::GetCapturedStderr();
        // Each failed load gives exactly one line, beginning with the file prefix.
        EXPECT_EQ(log.rfind("Error loading xml file: ", 0), 0u) << c.file << " logged: " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.file << " logged: " << log;
        EXPECT_EQ(describe(tree.root), before) << c.file;
        EXPECT_EQ(tree.root.length, 1) << c.file;
    }

    struct TextCase {
        const char* xml;
        bool logs;
    } texts[] = {{"", false},  {"<", false},         {"<r><a></r>", true},
                 {"<r", true}, {"<!-- c -->", true}, {"  ", true}};
    // An empty string or a lone < fails without logging, and the other bad strings log one line
    // with the string prefix. Either way, the fresh tree stays :-1.
    for (const TextCase& c : texts) {
        Tree tree;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tree.loadFromXMLString(c.xml)) << "'" << c.xml << "'";
        std::string log = testing::internal::GetCapturedStderr();
        if (c.logs)
            EXPECT_EQ(log.rfind("Error loading xml string: ", 0), 0u) << c.xml << " logged: " << log;
        else
            EXPECT_EQ(log, "") << c.xml;
        EXPECT_EQ(describe(tree.root), ":-1") << c.xml;
    }

    // Text in memory gets the same guards as files: a UTF-8 sequence cut off by the end of the
    // text, and nesting deep enough to exhaust the parser's stack.
    std::string deep;
    // 100,000 unclosed elements, far past the depth the reader accepts.
    for (int i = 0; i < 100000; i++) deep += "<a>";
    for (const std::string& xml : {std::string("<r a=\"\xE2"), std::string("<r>\xF0"), deep}) {
        Tree tree;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tree.loadFromXMLString(xml)) << xml.substr(0, 20);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Error loading xml string: "), std::string::npos) << log;
        EXPECT_EQ(describe(tree.root), ":-1");
    }
}

TEST(FacetObject, NestingPastTheParsersBoundIsRefusedFromFileAndString) {
    FacetTest::TestFolder folder;
    // For each text from deepXMLTexts(50000), both the file and the string paths log the depth
    // line, naming the file or (text), then the parse error. Both leave the root as a fresh entry.
    for (const FacetTest::DeepXML& deep : FacetTest::deepXMLTexts(50000)) {
        folder.writeFile("deep.xml", deep.text);
        Tree fromFile;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fromFile.loadFromXML("deep.xml")) << deep.label;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "XML document deep.xml nests elements deeper than 1000 levels\n"
                  "Error loading xml file: Error parsing Element.\n")
            << deep.label;
        EXPECT_EQ(describe(fromFile.root), ":-1") << deep.label;

        Tree fromText;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fromText.loadFromXMLString(deep.text)) << deep.label;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "XML document (text) nests elements deeper than 1000 levels\n"
                  "Error loading xml string: Error parsing Element.\n")
            << deep.label;
        EXPECT_EQ(describe(fromText.root), ":-1") << deep.label;
    }

    // 1000 levels are read whole.
    std::string deepest;
    for (int i = 0; i < 1000; i++) deepest += "<a>";
    for (int i = 0; i < 1000; i++) deepest += "</a>";
    Tree tree;
    ASSERT_TRUE(tree.loadFromXMLString(deepest));
    // The outermost a becomes the root and counts as level 1; following first children down
    // through the other 999 gives 1000.
    int levels = 1;
    for (const ObjectEntry* entry = &tree.root; !entry->children.empty(); entry = entry->children[0])
        levels++;
    EXPECT_EQ(levels, 1000);
}

TEST(FacetObject, SaveReportsAFileThatCannotBeWritten) {
    FacetTest::TestFolder folder;
    // Writing a file inside taken makes taken a folder, so saving to that path must fail.
    folder.writeFile("taken/file.txt", "x");
    Tree tree;
    tree.root.addChild("a", 1);
    // /dev/full takes the bytes and loses them when the file is closed.
    for (const char* path : {"no/such/folder/out.xml", "taken", "/dev/full"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tree.saveToXML(path)) << path;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path), std::string::npos) << "log should name " << path << ": " << log;
    }
    // A failed save does not create the missing folders.
    EXPECT_FALSE(folder.exists("no/such/folder/out.xml"));
}

TEST(FacetObject, TypedNamesCarryKindAndNil) {
    // setTypedName strips a facet kind prefix and sets that type, and turns a remaining nil into
    // the empty name. Any other prefix up to the first colon is stripped without typing. A name
    // without a colon, even facetint, stays whole, and nil: is not nil.
    struct SetCase {
        const char* typedName;
        int type;
        const char* name;
    } sets[] = {
        {"plain", ObjectEntry::UNTYPED, "plain"},      {"facetint:x", ObjectEntry::INT, "x"},
        {"facetarray:nil", ObjectEntry::ARRAY, ""},    {"nil", ObjectEntry::UNTYPED, ""},
        {"a:b:c", ObjectEntry::UNTYPED, "b:c"},        {"facetfloat:", ObjectEntry::FLOAT, ""},
        {"facetbool:nil:", ObjectEntry::BOOL, "nil:"}, {"facetcontainer:c", ObjectEntry::CONTAINER, "c"},
        {"facetstring:s", ObjectEntry::STRING, "s"},   {"facetint", ObjectEntry::UNTYPED, "facetint"},
    };
    for (const SetCase& c : sets) {
        ObjectEntry entry;
        entry.setTypedName(c.typedName);
        EXPECT_EQ(entry.type, c.type) << c.typedName;
        EXPECT_EQ(entry.name.contents, c.name) << c.typedName;
    }

    // getTypedName prefixes arrays, and prefixes strings only when their value needs marking, as
    // the empty value does. It writes an empty name as nil and leaves floats and untyped entries
    // bare.
    struct GetCase {
        int type;
        const char* name;
        const char* value;
        const char* typedName;
    } gets[] = {
        {ObjectEntry::ARRAY, "", "", "facetarray:nil"},
        {ObjectEntry::ARRAY, "a", "", "facetarray:a"},
        {ObjectEntry::STRING, "s", "", "facetstring:s"},
        {ObjectEntry::STRING, "s", "v", "s"},
        {ObjectEntry::CONTAINER, "", "", "nil"},
        {ObjectEntry::FLOAT, "f", "", "f"},
        {ObjectEntry::UNTYPED, "u", "", "u"},
    };
    for (const GetCase& c : gets) {
        ObjectEntry entry;
        entry.type = c.type;
        entry.name = c.name;
        entry.stringVal = c.value;
        EXPECT_EQ(entry.getTypedName().contents, c.typedName) << c.type << " " << c.name;
    }
}

TEST(FacetObject, EntriesOwnAndFindTheirChildren) {
    ObjectEntry root;
    EXPECT_EQ(describe(root), ":-1");
    EXPECT_EQ(root.length, 0);
    ObjectEntry* box = root.addChild("box");
    ObjectEntry* text = box->addChild("text", "hi");
    box->addChild("count", 3);
    ObjectEntry* second = root.addChild("box");
    // A null child is refused: nothing is added and null is returned.
    EXPECT_EQ(root.addChild(static_cast<ObjectEntry*>(nullptr)), nullptr);
    EXPECT_EQ(describe(root), ":-1[box:5[text:4='hi',count:1=3],box:5]");
    EXPECT_EQ(root.length, 2);
    EXPECT_EQ(box->length, 2);
    // Lookup by name is exact and case-sensitive, and returns the first child with that name.
    EXPECT_EQ(root["box"], box) << "the first match wins";
    EXPECT_NE(root["box"], second);
    EXPECT_EQ((*box)["text"], text);
    EXPECT_EQ(root["Box"], nullptr);
    // A string child's numeric fields stay 0.
    EXPECT_EQ(text->NumberVal, 0);
    EXPECT_EQ(text->intVal, 0);

    root.Clear();
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.length, 2) << "Clear keeps the old count";
}

// An element of tens of thousands of scalar children is written in time that grows with their number,
// and keeps the attribute rules of a small one: the attributes stand in the children's order, a later
// child of a name already written sets that attribute's value in its place, and other children are
// elements. Saving 50,000 such children took seconds when each attribute searched all the others.
TEST(FacetObject, ElementsOfManyScalarChildrenAreWrittenQuicklyWithRepeatedNamesInPlace) {
    // For 5 children the expected text is <r k0="0" k1="again" k2="2" k3="3" k4="-1"><box x="1"
    // /></r>. The two late children overwrite k1 and k4 in place, and box, added after k2, follows
    // all the attributes as an element.
    for (int count : {5, 50000}) {
        SCOPED_TRACE(count);
        Tree tree;
        tree.root.type = ObjectEntry::CONTAINER;
        tree.root.name = "r";
        std::string expected = "<r";
        for (int i = 0; i < count; i++) {
            const std::string name = "k" + std::to_string(i);
            tree.root.addChild(name, i);
            // Each name expects the value that will end up written, since later children replace
            // k1 and the last name.
            const std::string value = i == 1 ? "again" : i == count - 1 ? "-1" : std::to_string(i);
            expected += " " + name + "=\"" + value + "\"";
            if (i == count / 2) tree.root.addChild("box")->addChild("x", 1);
        }
        tree.root.addChild("k1", "again");
        tree.root.addChild("k" + std::to_string(count - 1), -1);
        expected += "><box x=\"1\" /></r>";

        // std::clock measures the processor time the program uses, not wall time.
        const std::clock_t start = std::clock();
        const std::string written = printCompact(tree.createElementFromObjectEntry(&tree.root));
        EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 2.0);
        EXPECT_EQ(written, expected);
    }
}
