// The X selections for the display tests, over the display that DISPLAY names:
//   selection_tool owned SELECTION - exits 0 when the selection (PRIMARY, CLIPBOARD, ...) has
//       an owner, 1 when it has none;
//   selection_tool manager [MILLISECONDS] - stands in for a desktop's clipboard manager: owns
//       CLIPBOARD_MANAGER until it is ended and prints "handed over" on a line of its own for
//       every program that asks it to take over the clipboard (SAVE_TARGETS) as it exits. It
//       refuses each such request after MILLISECONDS, or never without them, as a manager that
//       is busy or hangs would.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int kExitUsage = 2;

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t Owner(xcb_connection_t* connection, xcb_atom_t selection) {
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                    nullptr),
      &std::free);
  return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

int Owned(xcb_connection_t* connection, const std::string& selection) {
  return Owner(connection, Atom(connection, selection)) != XCB_WINDOW_NONE ? EXIT_SUCCESS
                                                                           : EXIT_FAILURE;
}

// Tells the requestor that its request is refused: the property None.
void Refuse(xcb_connection_t* connection, const xcb_selection_request_event_t& request) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = XCB_ATOM_NONE;
  xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notify));
  xcb_flush(connection);
}

int Manager(xcb_connection_t* connection, std::optional<std::chrono::milliseconds> answer_after) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_atom_t manager = Atom(connection, "CLIPBOARD_MANAGER");
  xcb_atom_t save_targets = Atom(connection, "SAVE_TARGETS");
  xcb_set_selection_owner(connection, window, manager, XCB_CURRENT_TIME);
  if (Owner(connection, manager) != window) {
    std::fputs("selection_tool: another clipboard manager runs\n", stderr);
    return EXIT_FAILURE;
  }
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) continue;
    const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request.target == save_targets) {
      std::puts("handed over");
      std::fflush(stdout);
      if (!answer_after) continue;
      std::this_thread::sleep_for(*answer_after);
    }
    Refuse(connection, request);
  }
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  Connection connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get())) {
    std::fputs("selection_tool: no display\n", stderr);
    return EXIT_FAILURE;
  }
  if (argc == 3 && std::strcmp(argv[1], "owned") == 0) return Owned(connection.get(), argv[2]);
  if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "manager") == 0) {
    std::optional<std::chrono::milliseconds> answer_after;
    if (argc == 3) answer_after = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
    return Manager(connection.get(), answer_after);
  }
  std::fputs("usage: selection_tool owned SELECTION | manager [MILLISECONDS]\n", stderr);
  return kExitUsage;
}
