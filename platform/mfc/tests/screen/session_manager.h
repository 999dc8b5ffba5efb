#pragma once
// A desktop's session manager of the test's own (XSMP, libSM's manager side):
// it listens, registers the programs that join, and at AskShutdown asks each
// to save itself for a shutdown (letting it ask its user unless told
// otherwise); it grants every interaction, then cancels the shutdown when a
// program asked for it, else tells the programs to die. A test may also
// have anything done to each joined program (Die at any moment, raw bytes
// on its connection). All ICE traffic stays on the manager's own thread;
// nothing a program does there ends the test.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ZkTestSessionManager {
 public:
  ~ZkTestSessionManager() {
    if (Current() == this) Current() = nullptr;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (SmsConn c : clients_) SmsCleanUp(c);
    for (IceConn ice : ices_) {
      IceSetShutdownNegotiation(ice, False);
      IceCloseConnection(ice);
    }
    if (listen_) IceFreeListenObjs(count_, listen_);
  }
  bool Start() {
    char error[256] = {};
    // a program that goes or errs leaves its connection to the loop, never ends the test
    IceSetIOErrorHandler([](IceConn) {});
    IceSetErrorHandler([](IceConn, Bool, int, unsigned long, int, int, IcePointer) {});
    SmsSetErrorHandler([](SmsConn, Bool, int, unsigned long, int, int, SmPointer) {});
    // XSMP is registered once a process (a second registration takes another opcode);
    // the programs that join then belong to the manager started last
    static bool registered = SmsInitialize("zk-test", "1", NewClient, nullptr, Anyone, sizeof error - 1, error);
    if (!registered) return false;
    Current() = this;
    if (!IceListenForConnections(&count_, &listen_, sizeof error - 1, error)) return false;
    for (int i = 0; i < count_; ++i) IceSetHostBasedAuthProc(listen_[i], Anyone);
    char* ids = IceComposeNetworkIdList(count_, listen_);
    ids_ = ids ? ids : "";
    free(ids);
    thread_ = std::thread([this] { Loop(); });
    return !ids_.empty();
  }
  const std::string& NetworkIds() const { return ids_; }
  // The network id of one transport ("unix": the socket's path), "" when none.
  std::string NetworkId(const std::string& transport) const {
    for (size_t at = 0; at <= ids_.size();) {
      size_t end = ids_.find(',', at);
      if (end == std::string::npos) end = ids_.size();
      const std::string id = ids_.substr(at, end - at);
      if (id.compare(0, transport.size() + 1, transport + "/") == 0) return id;
      at = end + 1;
    }
    return std::string();
  }
  // A shutdown: SaveYourself to each program, with the interaction style given.
  void AskShutdown(int interactStyle = SmInteractStyleAny) {
    style_ = interactStyle;
    ask_ = true;
  }
  // Runs what on the manager's thread for each program registered then.
  void ForEachClient(std::function<void(SmsConn, IceConn)> what) {
    std::lock_guard<std::mutex> lock(mu_);
    todo_.push_back(std::move(what));
  }
  // jobs: how many of ForEachClient's were done.
  std::atomic<int> registered{0}, interactions{0}, cancels{0}, agreements{0}, dies{0}, cancelsSent{0}, saveDones{0},
      connections{0}, jobs{0};

 private:
  static Bool Anyone(char*) { return True; }
  static ZkTestSessionManager*& Current() {
    static ZkTestSessionManager* current = nullptr;
    return current;
  }
  static Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* calls, char**) {
    SmPointer data = Current();
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    calls->register_client.callback = [](SmsConn c, SmPointer d, char* previousId) -> Status {
      free(previousId);   // the manager's to free
      char* id = SmsGenerateClientID(c);
      const Status ok = SmsRegisterClientReply(c, id);
      free(id);
      auto* m = static_cast<ZkTestSessionManager*>(d);
      m->clients_.push_back(c);
      ++m->registered;
      return ok;
    };
    calls->register_client.manager_data = data;
    calls->interact_request.callback = [](SmsConn c, SmPointer d, int) {
      ++static_cast<ZkTestSessionManager*>(d)->interactions;
      SmsInteract(c);
    };
    calls->interact_request.manager_data = data;
    calls->interact_done.callback = [](SmsConn, SmPointer d, Bool cancel) {
      auto* m = static_cast<ZkTestSessionManager*>(d);
      ++(cancel ? m->cancels : m->agreements);
      if (cancel) m->cancelled_ = true;
    };
    calls->interact_done.manager_data = data;
    calls->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    calls->save_yourself_phase2_request.callback = [](SmsConn, SmPointer) {};
    calls->save_yourself_done.callback = [](SmsConn c, SmPointer d, Bool) {
      auto* m = static_cast<ZkTestSessionManager*>(d);
      ++m->saveDones;
      if (m->cancelled_) {
        SmsShutdownCancelled(c);
        ++m->cancelsSent;
      } else {
        SmsDie(c);
        ++m->dies;
      }
      m->cancelled_ = false;
    };
    calls->save_yourself_done.manager_data = data;
    calls->close_connection.callback = [](SmsConn c, SmPointer d, int, char**) {
      static_cast<ZkTestSessionManager*>(d)->Forget(c);
    };
    calls->close_connection.manager_data = data;
    calls->set_properties.callback = [](SmsConn, SmPointer, int n, SmProp** props) {
      for (int i = 0; i < n; ++i) SmFreeProperty(props[i]);
      free(props);
    };
    calls->delete_properties.callback = [](SmsConn, SmPointer, int, char**) {};
    calls->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
    return 1;
  }
  void Forget(SmsConn c) {
    IceConn ice = SmsGetIceConnection(c);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
    SmsCleanUp(c);
    Drop(ice);
  }
  void Drop(IceConn ice) {
    for (SmsConn c : std::vector<SmsConn>(clients_))
      if (SmsGetIceConnection(c) == ice) {
        clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
        SmsCleanUp(c);
      }
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    ices_.erase(std::remove(ices_.begin(), ices_.end(), ice), ices_.end());
  }
  void Loop() {
    // a write to a program that went fails here, never ends the test
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const timespec now{0, 0};
    while (!stop_) {
      while (sigtimedwait(&pipe, nullptr, &now) > 0) {
      }
      if (ask_.exchange(false))
        for (SmsConn c : clients_) SmsSaveYourself(c, SmSaveBoth, True, style_, False);
      std::vector<std::function<void(SmsConn, IceConn)>> todo;
      {
        std::lock_guard<std::mutex> lock(mu_);
        todo.swap(todo_);
      }
      for (auto& what : todo) {
        for (SmsConn c : std::vector<SmsConn>(clients_)) what(c, SmsGetIceConnection(c));
        ++jobs;
      }
      std::vector<pollfd> fds;
      for (int i = 0; i < count_; ++i) fds.push_back(pollfd{IceGetListenConnectionNumber(listen_[i]), POLLIN, 0});
      for (IceConn ice : ices_) fds.push_back(pollfd{IceConnectionNumber(ice), POLLIN, 0});
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      // the connections polled, before those accepted now join them
      const std::vector<IceConn> polled(ices_);
      for (int i = 0; i < count_; ++i)
        if (fds[i].revents & POLLIN) {
          IceAcceptStatus status;
          IceConn ice = IceAcceptConnection(listen_[i], &status);
          if (ice && status == IceAcceptSuccess) ices_.push_back(ice), ++connections;
        }
      for (size_t k = 0; k < polled.size(); ++k) {
        if (!(fds[count_ + k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (std::find(ices_.begin(), ices_.end(), polled[k]) == ices_.end()) continue;
        // the program went without a word: its registration goes with it
        if (IceProcessMessages(polled[k], nullptr, nullptr) == IceProcessMessagesIOError) Drop(polled[k]);
      }
    }
  }
  int count_ = 0;
  IceListenObj* listen_ = nullptr;
  std::string ids_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, ask_{false};
  std::atomic<int> style_{SmInteractStyleAny};
  bool cancelled_ = false;
  std::mutex mu_;
  std::vector<std::function<void(SmsConn, IceConn)>> todo_;
  std::vector<SmsConn> clients_;
  std::vector<IceConn> ices_;
};
