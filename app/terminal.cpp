#include "terminal.h"

int storedfunc::key_generator = 856764723;
terminal_auto* terminal_auto::_singleton = nullptr;
Facet::Color terminal_auto::output_color(1.0, 1.0, 0.0, 1.0);
Facet::Color terminal_auto::entry_color(0.0, 1.0, 1.0, 1.0);
Facet::Color terminal_auto::error_color(1.0, 0.5, 0.5, 1.0);

storedfunc::storedfunc(terminal_auto* owner) : owner(owner), key(key_generator++) {}
storedfunc::~storedfunc() {}
bool storedfunc::execute() {
    return false;
}

std::string readable_error(int status) {
    switch (status) {
    case 1:
        return "LUA_YIELD";
    case 2:
        return "LUA_ERRRUN";
    case 3:
        return "LUA_ERRSYNTAX";
    case 5:
        return "LUA_ERRERR";
    default:
        return "UNKNOWN";
    }
}

terminal_auto::terminal_auto()
    : console_screen(nullptr), entry_label(nullptr), printed_count(0), reset_requested(false), line_height(0),
      max_width(0), max_height(0), enabled(app::debugMode), hidden(true), overriding(false),
      lua_state(nullptr) {
    _singleton = this;
}
terminal_auto::~terminal_auto() {
    if (_singleton == this) _singleton = nullptr;
}
void terminal_auto::handleEvent(Facet::Event*) {}
void terminal_auto::tick() {}
void terminal_auto::die() {
    automaton::die();
}
void terminal_auto::insert() {
    automaton::insert();
}
void terminal_auto::init_interpreter() {}
void terminal_auto::lua_require(const char*) {}
void terminal_auto::lua_require_all(const std::string&) {}
void terminal_auto::inject_global(std::string, const std::string&) {}
void terminal_auto::inject_global(std::string, double) {}
void terminal_auto::inject_global(std::string, int) {}
void terminal_auto::inject_global(std::string, bool) {}
storedfunc* terminal_auto::funcFromStack(int) {
    return nullptr;
}
storedfunc* terminal_auto::compile(const std::string&) {
    return nullptr;
}
bool terminal_auto::execute(const std::string&) {
    return false;
}
void terminal_auto::print_errorcode(int, bool) {}
void terminal_auto::log_entry(const std::string&) {}
void terminal_auto::report_error_message(bool) {}
void terminal_auto::setup_events() {}
void terminal_auto::setup_screen() {}
void terminal_auto::set_hidden(bool) {}
void terminal_auto::setOverride(bool) {}
void terminal_auto::output_cycle() {}
void terminal_auto::print_line(const std::string&, const Facet::Color&) {}
void terminal_auto::print_lines(const std::string&, const Facet::Color&, int) {}
void terminal_auto::minireset() {}
void terminal_auto::reset() {}
void terminal_auto::setLine(int, const std::string&) {}
void terminal_auto::setColor(int, const Facet::Color&) {}
void terminal_auto::setEntry(const std::string&) {}
void terminal_auto::process_entry() {}
void terminal_auto::refresh_entry() {}
void terminal_auto::measure() {}
