// listview_atspi_client PID reads the list-view control of the program with that process
// id through AT-SPI, as a screen reader would, from its own process: the control's list
// with the groups "Drawings" and "Parts" and the header "LqHeader" as children, the items
// by name with the list-item role, "beta.dxf" selected and "alpha.dxf" not, and the
// header's column "Name". It waits for the program to join the accessibility registry by
// its event, and for the program's answers, as long as they take on a busy machine: it
// gives up only when the program ends (its standard input, which the program holds, is
// closed then), and a program that hangs is ended by the test's time limit. Exit status 0
// when everything was read, 1 when something was wrong, 77 when there is no
// accessibility bus to ask.

#include <atspi/atspi.h>
#include <glib-unix.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

void check(bool condition, const std::string& what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++g_failures;
}

// A reference that the holder gives back.
class Ref {
public:
    explicit Ref(AtspiAccessible* object = nullptr) : m_object(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~Ref()
    {
        if (m_object != nullptr)
            g_object_unref(m_object);
    }
    AtspiAccessible* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    AtspiAccessible* m_object;
};

std::string name_of(AtspiAccessible* object)
{
    gchar* name = atspi_accessible_get_name(object, nullptr);
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
}

std::vector<Ref> children_of(AtspiAccessible* object)
{
    std::vector<Ref> children;
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count; ++i)
        children.emplace_back(atspi_accessible_get_child_at_index(object, i, nullptr));
    return children;
}

// The child of that name, or none.
Ref child_named(AtspiAccessible* object, const std::string& name)
{
    for (Ref& child : children_of(object)) {
        if (child && name_of(child.get()) == name)
            return std::move(child);
    }
    return Ref();
}

// The first list below the object (depth first) that has a child of that name.
Ref find_list(AtspiAccessible* object, const std::string& child_name, int depth = 0)
{
    if (depth > 12)
        return Ref();
    if (atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_LIST &&
        child_named(object, child_name))
        return Ref(static_cast<AtspiAccessible*>(g_object_ref(object)));
    for (Ref& child : children_of(object)) {
        if (!child)
            continue;
        if (Ref found = find_list(child.get(), child_name, depth + 1))
            return found;
    }
    return Ref();
}

bool has_state(AtspiAccessible* object, AtspiStateType state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool contains = states != nullptr && atspi_state_set_contains(states, state);
    if (states != nullptr)
        g_object_unref(states);
    return contains;
}

struct Search {
    int pid = 0;
    AtspiAccessible* application = nullptr; // counted
};

// The registry's application of the process, counted, or nullptr.
AtspiAccessible* application_of(int pid)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    for (Ref& application : children_of(desktop)) {
        if (application &&
            static_cast<int>(atspi_accessible_get_process_id(application.get(), nullptr)) == pid) {
            found = static_cast<AtspiAccessible*>(g_object_ref(application.get()));
            break;
        }
    }
    g_object_unref(desktop);
    return found;
}

void on_children_changed(AtspiEvent* event, void* data)
{
    auto* search = static_cast<Search*>(data);
    if (search->application == nullptr)
        search->application = application_of(search->pid);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// The program that started the client has ended: its end of the standard input is gone.
gboolean give_up(gint input, GIOCondition, gpointer data)
{
    char bytes[256];
    if (read(input, bytes, sizeof bytes) > 0)
        return G_SOURCE_CONTINUE;
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

void read_control(AtspiAccessible* application)
{
    const Ref list = find_list(application, "Drawings");
    check(static_cast<bool>(list), "the control is a list with the group \"Drawings\"");
    if (!list)
        return;
    const Ref drawings = child_named(list.get(), "Drawings");
    const Ref parts = child_named(list.get(), "Parts");
    const Ref header = child_named(list.get(), "LqHeader");
    check(static_cast<bool>(parts), "the group \"Parts\" is the list's child");
    check(static_cast<bool>(header), "the header \"LqHeader\" is the list's child");

    const Ref alpha = child_named(drawings.get(), "alpha.dxf");
    const Ref beta = child_named(drawings.get(), "beta.dxf");
    check(alpha && beta, "\"Drawings\" holds \"alpha.dxf\" and \"beta.dxf\"");
    if (alpha && beta) {
        check(atspi_accessible_get_role(beta.get(), nullptr) == ATSPI_ROLE_LIST_ITEM,
              "an item is a list item");
        check(has_state(beta.get(), ATSPI_STATE_SELECTED), "\"beta.dxf\" is selected");
        check(!has_state(alpha.get(), ATSPI_STATE_SELECTED), "\"alpha.dxf\" is not");
        check(has_state(alpha.get(), ATSPI_STATE_SELECTABLE), "\"alpha.dxf\" is selectable");
    }
    if (parts)
        check(static_cast<bool>(child_named(parts.get(), "gear.kzv")),
              "\"Parts\" holds \"gear.kzv\"");
    if (header)
        check(static_cast<bool>(child_named(header.get(), "Name")),
              "the header holds the column \"Name\"");
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: listview_atspi_client PID\n");
        return 2;
    }
    if (atspi_init() < 0) {
        std::printf("no accessibility bus: skipped\n");
        return 77;
    }
    // The program answers from its message loop when a busy machine lets it: the library's
    // own time limit for an answer (under a second) would fail a slow one. Only its end
    // (an error answer) or a hang (the test's time limit) stops a call now.
    atspi_set_timeout(INT_MAX, INT_MAX);
    Search search;
    search.pid = std::atoi(argv[1]);
    // Listening first, then looking: the program may join between the two.
    AtspiEventListener* listener = atspi_event_listener_new(on_children_changed, &search, nullptr);
    atspi_event_listener_register(listener, "object:children-changed", nullptr);
    // The event may come while the registry is asked (its answer is awaited in the main
    // context): whichever finds the program first keeps it.
    AtspiAccessible* found = application_of(search.pid);
    if (search.application == nullptr)
        search.application = found;
    else if (found != nullptr)
        g_object_unref(found);
    bool program_ended = false;
    const guint watch =
        g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      give_up, &program_ended);
    while (search.application == nullptr && !program_ended)
        g_main_context_iteration(nullptr, TRUE);
    if (!program_ended)
        g_source_remove(watch);
    atspi_event_listener_deregister(listener, "object:children-changed", nullptr);
    g_object_unref(listener);
    check(search.application != nullptr, "the program is an application of the registry");
    if (search.application != nullptr) {
        read_control(search.application);
        g_object_unref(search.application);
    }
    atspi_exit();
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
