/*
 * Reads UI data files in JSON and builds windows, menus, bitmaps and help texts from them.
 * UI_STORAGE parses the file once and keeps the document; loadWindow wraps a window's node in a
 * JsonObject, through which the kit's classes read their values. Child objects come from
 * loadObjects, which calls createStoredObject to find the create function in the object table.
 * Errors met on the way go to the storage, which keeps the first one while loading carries on with
 * fallback values. A JsonObject refers to nodes inside the document and must not outlive it.
 */
#include "kit/storage.h"
#include "internal.h"
#include "kit/charset.h"
#include "kit/controls.h"
#include "program_state.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace kit {

using json = nlohmann::json;

namespace {
constexpr int kMaxNesting = 32; // objects within objects in one window

// Gives a constructor the form of a plain function, since a table row needs a pointer and a
// constructor has no address to take.
template <class T>
UI_WINDOW_OBJECT* make(const char* name, UI_STORAGE* file, StorageObject* object) {
    return new T(name, file, object);
}

// With the error code, a path that cannot be examined counts as no file instead of throwing.
bool isFile(const std::string& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Empty parts are dropped: "/a::/b:" adds "/a" and "/b". A null value, as from an unset
// environment variable, adds nothing.
void splitInto(std::vector<std::string>& out, const char* value) {
    if (!value)
        return;
    std::string s = value;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(':', start);
        std::string part =
            s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            out.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}
} // namespace

// ---- PathList ------------------------------------------------------------------

PathList::PathList(const char* argv0, int) {
    // The order of the list is the order of the search: the current directory, the program's own,
    // then the two environment variables.
    dirs_.push_back(".");
    std::string self = argv0 ? argv0 : "";
    std::string dir;
    // A slash in argv0 gives the program's directory directly. Without one the shell found the
    // program by name, so the link in /proc tells where it is; if that cannot be read, no
    // directory is added.
    if (self.find('/') != std::string::npos) {
        dir = std::filesystem::path(self).parent_path().string();
    } else {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            dir = exe.parent_path().string();
    }
    if (!dir.empty())
        dirs_.push_back(dir);
    splitInto(dirs_, std::getenv("ZINC_PATH"));
    splitInto(dirs_, std::getenv("PATH"));
}

// A name with a slash is taken as a path and not searched for. Otherwise the first directory that
// holds the file wins, and an empty result means not found.
std::string PathList::find(const std::string& fileName) const {
    if (fileName.empty())
        return {};
    if (fileName.find('/') != std::string::npos)
        return isFile(fileName) ? fileName : std::string();
    for (const auto& d : dirs_) {
        std::string p = d == "." ? fileName : d + "/" + fileName;
        if (isFile(p))
            return p;
    }
    return {};
}

// ---- Tables --------------------------------------------------------------------

void setObjectTable(std::vector<ObjectTableRow> rows) {
    // An installed table replaces the kit's rows instead of adding to them, so it must also list
    // the kit classes that the data files use.
    detail::programState().objectTable = std::move(rows);
}
void setUserTable(std::vector<UserTableRow> rows) {
    detail::programState().userTable = std::move(rows);
}

std::vector<ObjectTableRow> kitObjectTable() {
    return {
        {ID_BORDER, make<UIW_BORDER>, "UIW_BORDER"},
        {ID_BUTTON, make<UIW_BUTTON>, "UIW_BUTTON"},
        {ID_ICON, make<UIW_ICON>, "UIW_ICON"},
        {ID_PROMPT, make<UIW_PROMPT>, "UIW_PROMPT"},
        {ID_STRING, make<UIW_STRING>, "UIW_STRING"},
        {ID_TEXT, make<UIW_TEXT>, "UIW_TEXT"},
        {ID_TITLE, make<UIW_TITLE>, "UIW_TITLE"},
        {ID_BIGNUM, make<UIW_BIGNUM>, "UIW_BIGNUM"},
        {ID_MAXIMIZE_BUTTON, make<UIW_MAXIMIZE_BUTTON>, "UIW_MAXIMIZE_BUTTON"},
        {ID_SYSTEM_BUTTON, make<UIW_SYSTEM_BUTTON>, "UIW_SYSTEM_BUTTON"},
        {ID_WINDOW, make<UIW_WINDOW>, "UIW_WINDOW"},
        {ID_SCROLL_BAR, make<UIW_SCROLL_BAR>, "UIW_SCROLL_BAR"},
        {ID_VT_LIST, make<UIW_VT_LIST>, "UIW_VT_LIST"},
        {ID_COMBO_BOX, make<UIW_COMBO_BOX>, "UIW_COMBO_BOX"},
    };
}

namespace detail {
// Rows without a name are skipped and the first match wins; null means no such function.
UserFunction findUserFunction(const std::string& name) {
    for (const auto& row : detail::programState().userTable)
        if (row.name && name == row.name)
            return row.function;
    return nullptr;
}
} // namespace detail

// ---- The JSON side -------------------------------------------------------------

struct UI_STORAGE::Impl {
    json doc;
    // Filled by bitmap() on first use. A map does not move its elements, so pointers handed out
    // stay valid as more are added.
    std::map<std::string, UI_BITMAP> bitmaps;
};

namespace {
// "U+03A9, which is not in ISO 8859-1": what a load error says of a character.
std::string notInCharset(char32_t c, Charset cs) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return std::string(code) + ", which is not in " +
           (cs == Charset::cp437 ? "code page 437" : "ISO 8859-1");
}

// One node of the document seen as a StorageObject. A missing key quietly gives the fallback; a
// value of the wrong type gives the fallback and an error that starts with where_. The node is
// held by reference, not copied.
class JsonObject : public StorageObject {
public:
    JsonObject(const json& node, std::string where, UI_STORAGE* storage)
        : node_(node), where_(std::move(where)), storage_(storage) {}

    bool has(const char* key) const override { return resolve(key) != nullptr; }

    std::string text(const char* key, const char* fallback) const override {
        const json* v = resolve(key);
        if (!v)
            return fallback;
        if (!v->is_string()) {
            // The readers are const and error is not. The cast is for that call, which passes the
            // message to the storage and changes nothing in this object.
            const_cast<JsonObject*>(this)->error(std::string("\"") + key + "\" must be a text");
            return fallback;
        }
        Charset cs = Charset::latin1;
        // Read straight from the node, so a "cp437" that is not a boolean is ignored without an
        // error. The node is known to be an object here, or resolve would have found nothing.
        if (auto m = node_.find("cp437"); m != node_.end() && m->is_boolean() && m->get<bool>())
            cs = Charset::cp437;
        std::string out;
        char32_t bad = 0;
        // The file holds UTF-8 and the kit's texts have one byte per character. A character
        // outside the set is reported, and what the conversion produced is still returned.
        if (!fromUtf8(v->get<std::string>(), cs, out, &bad))
            const_cast<JsonObject*>(this)->error(std::string("\"") + key + "\" has " +
                                                 notInCharset(bad, cs));
        return out;
    }

    double number(const char* key, double fallback) const override {
        std::string k = key;
        // A prefix test that also catches keys such as "region.0". The whole list is checked at
        // the first such read, so a bad region gives one error and not one for each number.
        if (k.rfind("region", 0) == 0)
            checkRegion();
        const json* v = resolve(key);
        if (!v)
            return fallback;
        if (!v->is_number()) {
            if (k.rfind("region", 0) != 0)
                const_cast<JsonObject*>(this)->error("\"" + k + "\" must be a number");
            return fallback;
        }
        return v->get<double>();
    }

    bool flag(const char* key, bool fallback) const override {
        const json* v = resolve(key);
        if (!v)
            return fallback;
        if (!v->is_boolean()) {
            const_cast<JsonObject*>(this)->error(std::string("\"") + key +
                                                 "\" must be true or false");
            return fallback;
        }
        return v->get<bool>();
    }

    std::string where() const override { return where_; }
    void error(const std::string& message) override {
        storage_->reportError(where_ + ": " + message);
    }

    const json& node() const { return node_; }
    UI_STORAGE* storage() const { return storage_; }

private:
    // Follows a dotted path through objects and lists: "region.2" is the third element of the list
    // "region". A missing key, an index past the end or a step into a plain value gives null.
    const json* resolve(const std::string& path) const {
        if (!node_.is_object())
            return nullptr;
        const json* cur = &node_;
        std::size_t start = 0;
        while (cur) {
            std::size_t dot = path.find('.', start);
            std::string part =
                path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (cur->is_object()) {
                auto it = cur->find(part);
                cur = it == cur->end() ? nullptr : &*it;
            } else if (cur->is_array() && !part.empty() &&
                       part.find_first_not_of("0123456789") == std::string::npos) {
                std::size_t i = std::stoul(part);
                cur = i < cur->size() ? &(*cur)[i] : nullptr;
            } else {
                cur = nullptr;
            }
            // Tested after the step, so the last part of the path is looked up before the loop
            // ends.
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        return cur;
    }

    void checkRegion() const {
        if (regionChecked_)
            return;
        // Set before the check itself, so the outcome is reported once at most. A window without a
        // region is no error.
        regionChecked_ = true;
        auto it = node_.is_object() ? node_.find("region") : node_.end();
        if (it == node_.end())
            return;
        bool ok = it->is_array() && (it->size() == 3 || it->size() == 4);
        if (ok)
            for (const auto& v : *it)
                ok = ok && v.is_number();
        if (!ok)
            const_cast<JsonObject*>(this)->error(
                "\"region\" must be 4 numbers (left, top, width, height)");
    }

    const json& node_;
    std::string where_;
    UI_STORAGE* storage_;
    mutable bool regionChecked_ = false;
};

// Makes an error message easier to place: "objects[2]" becomes "objects[2] (number 10)" if the
// node has that number. The name is used only when there is no whole number.
std::string describe(const json& o, const std::string& base) {
    std::string s = base;
    if (o.is_object()) {
        auto n = o.find("number");
        if (n != o.end() && n->is_number_integer())
            s += " (number " + n->dump() + ")";
        else if (auto nm = o.find("name"); nm != o.end() && nm->is_string())
            s += " (" + nm->get<std::string>() + ")";
    }
    return s;
}

// Knows the kit's own class names and no others; 0 stands for unknown.
int kitIdOf(const std::string& className) {
    for (const auto& row : kitObjectTable())
        if (className == row.className)
            return row.classId;
    return 0;
}
} // namespace

// Returns null after reporting the reason, except for a null object, which has nowhere to report
// to. Callers skip a null result and go on with the next object.
UI_WINDOW_OBJECT* createStoredObject(UI_STORAGE* file, StorageObject* object) {
    auto* jo = dynamic_cast<JsonObject*>(object);
    if (!jo || !jo->node().is_object()) {
        if (object)
            object->error("must be an object {...}");
        return nullptr;
    }
    std::string cls = object->text("class", "UIW_BUTTON");
    // A "classId" in the file wins over the class name. A program's own class needs it, since the
    // name lookup covers the kit's table alone.
    int id = object->has("classId") ? object->intValue("classId", 0) : kitIdOf(cls);
    if (id == 0) {
        object->error("unknown class \"" + cls + "\"");
        return nullptr;
    }
    const std::vector<ObjectTableRow> kitRows = kitObjectTable();
    const auto& installed = detail::programState().objectTable;
    // A reference to one of the two tables, not a copy, so kitRows has to stay alive until the
    // function returns.
    const std::vector<ObjectTableRow>& table = installed ? *installed : kitRows;
    for (const auto& row : table)
        if (row.classId == id && row.create) {
            std::string name = object->text("name", "");
            return row.create(name.c_str(), file, object);
        }
    object->error("class \"" + cls + "\" (id " + std::to_string(id) +
                  ") is not in the program's object table");
    return nullptr;
}

namespace detail {
// Adds the objects listed under key to the window. A missing key means no children and is no
// error; a child that cannot be made is left out and the rest still load.
void loadObjects(UIW_WINDOW* into, StorageObject* s, UI_STORAGE* file, const char* key,
                 const char*) {
    auto* jo = dynamic_cast<JsonObject*>(s);
    if (!jo || !jo->node().is_object())
        return;
    auto it = jo->node().find(key);
    if (it == jo->node().end())
        return;
    if (!it->is_array()) {
        s->error(std::string("\"") + key + "\" must be a list [...]");
        return;
    }
    // Windows within windows: far deeper than any real layout, and no
    // deeper than the stack can take.
    static int depth = 0;
    // The counter is static, so it is shared by the nested calls that child windows make while
    // they are being constructed. The outermost list enters at 0, so 32 levels load and the next
    // one is reported.
    if (depth >= kMaxNesting) {
        s->error("objects nested more than " + std::to_string(kMaxNesting) + " deep");
        return;
    }
    ++depth;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& child = (*it)[i];
        // Lives for this pass of the loop only, so the new object has to take what it needs while
        // it is being constructed.
        JsonObject co(child,
                      describe(child, s->where() + ", " + key + "[" + std::to_string(i) + "]"),
                      jo->storage());
        if (UI_WINDOW_OBJECT* o = createStoredObject(file, &co))
            into->addObject(o);
    }
    --depth;
}

// Returns an empty string on success and the error message otherwise.
std::string loadNamedWindow(UIW_WINDOW* into, const char* fullName) {
    std::string n = fullName ? fullName : "";
    std::string file, window = n;
    // "main.dat~ABOUT" means the window ABOUT in main.dat. Without the "~" the whole name is the
    // window, taken from the default storage.
    if (auto p = n.find('~'); p != std::string::npos) {
        file = n.substr(0, p);
        window = n.substr(p + 1);
    }
    into->stringID = window;
    UI_STORAGE* storage = nullptr;
    // A file that is already open as the default storage is used as it is and not parsed a second
    // time.
    if (file.empty() || (defaultStorage() && sameFile(defaultStorage()->fileName(), file)))
        storage = defaultStorage();
    else
        storage = storageForFile(file);
    if (!storage)
        return file.empty() ? "no UI data file is open (window " + window + ")"
                            : file + ": cannot be opened (window " + window + ")";
    if (storage->storageError)
        return storage->errorText();
    if (!storage->loadWindow(window, into))
        return storage->errorText();
    return {};
}

void loadFrame(UIW_WINDOW* into, StorageObject* s) {
    if (s->flag("border"))
        into->addObject(new UIW_BORDER());
    if (s->has("title")) {
        std::string t = s->text("title");
        // A window marked code page 437 has its title in it too.
        into->addObject(
            new UIW_TITLE(t.c_str(), WOF_JUSTIFY_CENTER | (into->woFlags & WOF_CODE_PAGE_437)));
        // The two buttons are looked at only if the window has a title.
        if (s->flag("systemButton"))
            into->addObject(new UIW_SYSTEM_BUTTON());
        if (s->flag("maximizeButton"))
            into->addObject(new UIW_MAXIMIZE_BUTTON());
    }
}

void loadMenu(UIW_WINDOW* into, StorageObject* s, UI_STORAGE* file) {
    auto* jo = dynamic_cast<JsonObject*>(s);
    if (!jo || !jo->node().is_object())
        return;
    auto it = jo->node().find("menu");
    if (it == jo->node().end())
        return;
    const json* entries = &*it;
    int number = 0;
    // The menu may be a plain list, or an object that holds the list under "items" and an ID for
    // the bar under "number". With a plain list the ID stays 0.
    if (it->is_object()) {
        JsonObject mo(*it, s->where() + ", menu", jo->storage());
        number = mo.intValue("number", 0);
        auto e = it->find("items");
        entries = e == it->end() ? nullptr : &*e;
    }
    if (!entries || !entries->is_array()) {
        s->error("\"menu\" must be a list of menus");
        return;
    }
    // Made only once the entries are known to be a list, so a malformed menu leaves the window
    // without a bar.
    auto* bar = new UIW_PULL_DOWN_MENU();
    bar->numberID = number;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const json& e = (*entries)[i];
        JsonObject eo(e, s->where() + ", menu[" + std::to_string(i) + "]", jo->storage());
        // The entry is reported and left out before anything is created for it; the other menus
        // still load.
        if (!e.is_object()) {
            eo.error("must be an object {\"text\", \"items\"}");
            continue;
        }
        std::string ename = eo.text("name", "");
        auto* pd = new UIW_PULL_DOWN_ITEM(ename.c_str(), file, &eo);
        auto items = e.find("items");
        if (items != e.end() && items->is_array()) {
            for (std::size_t k = 0; k < items->size(); ++k) {
                const json& item = (*items)[k];
                JsonObject io(item,
                              describe(item, eo.where() + ", items[" + std::to_string(k) + "]"),
                              jo->storage());
                if (!item.is_object()) {
                    io.error("must be an object");
                    continue;
                }
                std::string iname = io.text("name", "");
                pd->addObject(new UIW_POP_UP_ITEM(iname.c_str(), file, &io));
            }
        } else if (items != e.end()) {
            eo.error("\"items\" must be a list [...]");
        }
        bar->addObject(pd);
    }
    into->addObject(bar);
}

bool sameFile(const std::string& a, const std::string& b) {
    // Directories do not count: "ui/main.dat" and "main.dat" are the same file here.
    return a == b || std::filesystem::path(a).filename() == std::filesystem::path(b).filename();
}

UI_STORAGE* storageForFile(const std::string& file) {
    // Each file is parsed once per name and kept until the program ends, so the returned pointers
    // stay valid. A failed open is kept too, with its storageError set, and is not tried again.
    static std::map<std::string, std::unique_ptr<UI_STORAGE>> opened;
    auto it = opened.find(file);
    if (it == opened.end())
        it = opened.emplace(file, std::make_unique<UI_STORAGE>(file.c_str(), 1)).first;
    return it->second.get();
}

const UI_BITMAP* bitmapFor(StorageObject* o, const std::string& name) {
    auto* jo = dynamic_cast<JsonObject*>(o);
    if (!jo)
        return nullptr;
    const UI_BITMAP* b = jo->storage()->bitmap(name);
    // If bitmap() has already reported a malformed bitmap, that first message stands and this one
    // is dropped.
    if (!b)
        o->error("unknown bitmap \"" + name + "\"");
    return b;
}
} // namespace detail

// ---- UI_STORAGE ----------------------------------------------------------------

UI_STORAGE::UI_STORAGE(const char* name, int)
    : name_(name ? name : ""), impl_(std::make_unique<Impl>()) {
    // With a search path installed the file is looked for there; without one the name must itself
    // lead to a file.
    path_ = searchPath() ? searchPath()->find(name_) : (isFile(name_) ? name_ : std::string());
    if (path_.empty()) {
        // -1 stands for a file that cannot be found or read, -2 for one whose content is not
        // usable.
        storageError = -1;
        error_ = name_ + ": cannot be opened or found";
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in) {
        storageError = -1;
        error_ = path_ + ": cannot be read";
        return;
    }
    std::string text = ss.str();
    try {
        // The arguments after the text are: no callback, throw on errors, and accept comments in
        // the file.
        impl_->doc = json::parse(text, nullptr, true, true);
    } catch (const json::parse_error& e) {
        storageError = -2;
        error_ = name_ + ": not a valid UI data file: " + e.what() + " (byte " +
                 std::to_string(e.byte) + ")";
        return;
    } catch (const json::exception& e) {
        // A number too large for any field (1e400) is refused by the parser itself.
        storageError = -2;
        error_ = name_ + ": not a valid UI data file: " + e.what();
        return;
    }
    if (!impl_->doc.is_object()) {
        storageError = -2;
        error_ = name_ + ": the file must hold one object { \"windows\": ... }";
        return;
    }
    // Checked once here, so the later lookups can search these sections without testing their
    // type. A missing section is allowed.
    for (const char* section : {"windows", "bitmaps", "help"}) {
        auto it = impl_->doc.find(section);
        if (it != impl_->doc.end() && !it->is_object()) {
            storageError = -2;
            error_ = name_ + ": \"" + section + "\" must be an object { \"NAME\": ... }";
            return;
        }
    }
}

UI_STORAGE::~UI_STORAGE() {
    // Keeps the global slot from pointing at a deleted storage.
    if (defaultStorage() == this)
        setDefaultStorage(nullptr);
}

void UI_STORAGE::reportError(const std::string& message) {
    // The first message is kept, and later ones are dropped until loadWindow clears it.
    if (error_.empty())
        error_ = message;
}

bool UI_STORAGE::hasWindow(const std::string& name) const {
    if (storageError)
        return false;
    auto w = impl_->doc.find("windows");
    return w != impl_->doc.end() && w->contains(name);
}

bool UI_STORAGE::loadWindow(const std::string& name, UIW_WINDOW* into) {
    if (storageError)
        return false;
    // The result below depends on error_ being empty, so a message left by an earlier window would
    // make this one fail.
    error_.clear();
    auto w = impl_->doc.find("windows");
    if (w == impl_->doc.end() || !w->contains(name)) {
        error_ = name_ + ": no window \"" + name + "\"";
        return false;
    }
    const json& def = (*w)[name];
    JsonObject wo(def, name_ + ": window " + name, this);
    if (!def.is_object()) {
        wo.error("must be an object { ... }");
        return false;
    }
    // The qualified names make exactly these two classes read the node, even if the window is of a
    // derived class. The children follow once the window has its own values.
    into->UI_WINDOW_OBJECT::load(&wo);
    into->UIW_WINDOW::load(&wo);
    into->loadChildren(&wo, this);
    // False means that something was reported, not that the window is empty: whatever could be
    // read has been loaded into it.
    return error_.empty();
}

// Null for an unknown or malformed bitmap, and just the malformed one is reported here. The result
// belongs to the storage and lives as long as it does.
const UI_BITMAP* UI_STORAGE::bitmap(const std::string& name) {
    if (auto it = impl_->bitmaps.find(name); it != impl_->bitmaps.end())
        return &it->second;
    auto bs = impl_->doc.find("bitmaps");
    if (storageError || bs == impl_->doc.end() || !bs->contains(name))
        return nullptr;
    const json& def = (*bs)[name];
    UI_BITMAP b;
    auto rows = def.is_object() ? def.find("rows") : def.end();
    if (!def.is_object() || rows == def.end() || !rows->is_array()) {
        reportError(name_ + ": bitmap " + name + ": \"rows\" must be a list of texts");
        return nullptr;
    }
    for (std::size_t y = 0; y < rows->size(); ++y) {
        const json& r = (*rows)[y];
        if (!r.is_string()) {
            reportError(name_ + ": bitmap " + name + ", rows[" + std::to_string(y) +
                        "] must be a text");
            return nullptr;
        }
        std::string s = r.get<std::string>();
        // The first row sets the width, and any row of another length rejects the whole bitmap.
        if (y == 0)
            b.width = static_cast<int>(s.size());
        if (static_cast<int>(s.size()) != b.width) {
            reportError(name_ + ": bitmap " + name + ", rows[" + std::to_string(y) +
                        "] is not as long as the first row");
            return nullptr;
        }
        for (char c : s) {
            // One character is one pixel: a hex digit in either case gives 0 to 15, anything else
            // 255. The row "1F." becomes 1, 15, 255.
            std::uint8_t v = 255;
            if (c >= '0' && c <= '9')
                v = static_cast<std::uint8_t>(c - '0');
            else if (c >= 'A' && c <= 'F')
                v = static_cast<std::uint8_t>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                v = static_cast<std::uint8_t>(c - 'a' + 10);
            b.pixels.push_back(v);
        }
    }
    b.height = static_cast<int>(rows->size());
    // Stored only when complete, so a bitmap that failed is examined again at the next request.
    return &impl_->bitmaps.emplace(name, std::move(b)).first->second;
}

bool UI_STORAGE::helpText(int context, std::string& title, std::string& text) {
    auto hs = impl_->doc.find("help");
    if (storageError || hs == impl_->doc.end())
        return false;
    // JSON keys are texts, so context 12 is looked up as "12".
    auto h = hs->find(std::to_string(context));
    if (h == hs->end() || !h->is_object())
        return false;
    auto t = h->find("title");
    auto x = h->find("text");
    // A missing title or text, or one that is not a string, becomes empty and the call still
    // succeeds.
    title = t != h->end() && t->is_string() ? t->get<std::string>() : "";
    text = x != h->end() && x->is_string() ? x->get<std::string>() : "";
    // Both of the caller's strings hold UTF-8 up to here and are converted in place by way of
    // bytes. A character outside ISO 8859-1 is reported but does not make the call fail.
    for (auto [key, value] : {std::pair{"title", &title}, std::pair{"text", &text}}) {
        std::string bytes;
        char32_t bad = 0;
        if (!fromUtf8(*value, Charset::latin1, bytes, &bad))
            reportError(name_ + ": help " + std::to_string(context) + ": \"" + key + "\" has " +
                        notInCharset(bad, Charset::latin1));
        *value = std::move(bytes);
    }
    return true;
}

} // namespace kit
