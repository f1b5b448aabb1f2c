// zelk-serve's options, start-up and signals.
#include "serve.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include "answer_cache.h"
#include "dict/file_names.h"
#include "kanji_answer.h"
#include "query/handwriting.h"
#include "query/kanji_components.h"
#include "query/kanji_words.h"
#include "query/kanjidic.h"
#include "served_dictionary.h"
#include "web_server.h"

namespace zelk {

namespace {

constexpr char kProgramName[] = "zelk-serve";
constexpr int kStartFailed = 2;

constexpr char kHelp[] =
    "Usage: zelk-serve [-d DICTIONARY] [--port N] [--listen ADDRESS]\n"
    "Serves the dictionary as a web page on this machine: open the address it\n"
    "prints in a browser. Stop it with Ctrl-C (SIGINT), SIGTERM or SIGHUP.\n"
    "\n"
    "  -d FILE           the dictionary (default: kanjipath of murv.rc, else ./mirdo);\n"
    "                    its query index (FILE's stem + .zkq) must exist: see zelk-mkindex\n"
    "  --build           build a missing or stale query index in memory for this run\n"
    "  --kanjidic FILE   KANJIDIC, for the kanji of the headwords (default: kanjidic\n"
    "                    beside the dictionary, else Debian's; without one, none)\n"
    "  --handwriting-model FILE  the zinnia model of the drawing pad (default:\n"
    "                    Debian's tegaki-zinnia-japanese); without one that opens,\n"
    "                    the page has no drawing pad and the server says why\n"
    "  --port N          the port (default 8423; 0: a free one)\n"
    "  --listen ADDRESS  the address to listen on (default 127.0.0.1); any other\n"
    "                    than a loopback address lets other machines reach it\n"
    "  --cache MB        memory for the answers of the most asked searches\n"
    "                    (default 16; 0: every answer written anew)\n"
    "  -h, --help        print this help\n"
    "\n"
    "API: GET /api/search?q=WORD&limit=N gives the ranked entries as JSON,\n"
    "GET /api/kanji?c=WORD what KANJIDIC says of each kanji of WORD,\n"
    "GET /api/components?c=COMPONENTS&strokes=N the kanji that contain them,\n"
    "GET /api/handwriting?s=STROKES the kanji drawn,\n"
    "GET /api/text?t=TEXT the words of a text (at most 800 characters) with their entries.\n";


void Say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kProgramName, line.c_str()); }

// A number of digits only, at most most.
bool ParseCount(const std::string& text, int most, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > most) return false;
  out = n;
  return true;
}

bool IsAddress(const std::string& a) {
  unsigned char buf[16];
  return inet_pton(AF_INET, a.c_str(), buf) == 1 || inet_pton(AF_INET6, a.c_str(), buf) == 1;
}

// Puts /dev/null on each of descriptors 0 to 2 that is closed, so that no
// socket or file opened later takes its place; true when standard output
// was one of them (the address then cannot be told).
bool OpenClosedStandardDescriptors() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    // The lowest free descriptor: fd itself, those below it being open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  return stdout_closed;
}

// Prints the address; a ServeError when it cannot be written whole.
void TellAddress(const std::string& address, bool stdout_closed) {
  if (stdout_closed) throw ServeError{"cannot print the address " + address + ": standard output is closed"};
  errno = 0;
  const bool written = std::printf("%s\n", address.c_str()) >= 0;
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    const int why = errno;
    throw ServeError{"cannot print the address " + address + ": " +
                     (why ? std::strerror(why) : "standard output failed")};
  }
}

// Whether standard output is a pipe whose reader has gone with the address
// still in it: nobody was told where the server is.
class AddressReader {
 public:
  AddressReader() {
    struct stat st{};
    watching_ = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
  }
  // Called now and then; once the line is read, it is never unread.
  bool Lost() {
    if (!watching_) return false;
    int unread = 0;
    if (::ioctl(STDOUT_FILENO, FIONREAD, &unread) != 0 || unread == 0) {
      watching_ = false;  // read (or nothing to tell): the watch is over
      return false;
    }
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLERR);
  }

 private:
  bool watching_ = false;
};

// What SIGINT, SIGTERM and SIGHUP do: a thread of its own waits for them
// (they are blocked in every other thread) and stops the server, which
// lets the requests in flight finish. The same thread watches that the
// address printed is read, and stops the server when it never will be.
class SignalStop {
 public:
  SignalStop() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  void Watch(WebServer& server) {
    // A signal that comes before the server runs would find nothing to
    // stop: once asked, the stop is made again until the server has ended.
    thread_ = std::thread([this, &server] {
      bool asked = false;
      std::optional<AddressReader> reader;
      while (!done_) {
        const timespec slice{0, (asked ? 50 : 100) * 1000 * 1000};
        if (sigtimedwait(&set_, nullptr, &slice) > 0) asked = true;
        if (!reader && told_) reader.emplace();
        if (!asked && reader && reader->Lost()) {
          unheard_ = true;
          asked = true;
        }
        if (asked) server.Stop();
      }
    });
  }
  // The address has been written: from now on, watch that it is read.
  void AddressTold() { told_ = true; }
  // Ends the watch; called before the server it stops is gone.
  void Finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The server was stopped because nobody could read its address.
  bool unheard() const { return unheard_; }
  ~SignalStop() { Finish(); }

 private:
  sigset_t set_;
  std::atomic<bool> done_{false};
  std::atomic<bool> unheard_{false};
  std::atomic<bool> told_{false};
  std::thread thread_;
};

}  // namespace

bool IsLoopback(const std::string& address) {
  unsigned char buf[16];
  if (inet_pton(AF_INET, address.c_str(), buf) == 1) return buf[0] == 127;
  if (inet_pton(AF_INET6, address.c_str(), buf) == 1) {
    static const unsigned char kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(buf, kOne, 16) == 0;
  }
  return false;
}

bool ParseServeOptions(int argc, const char* const* argv, ServeOptions& opt, std::string& error) {
  opt.port = kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      const std::size_t eq = a.find('=');
      if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
        out = a.substr(eq + 1);
        return true;
      }
      if (i + 1 >= argc) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const std::string name = a.substr(0, a.find('='));
    std::string v;
    if (a == "-h" || a == "--help") {
      opt.help = true;
    } else if (a == "--build") {
      opt.build = true;
    } else if (a == "-d") {
      if (!value(v)) return false;
      if (v.empty()) {
        error = "-d needs a file name";
        return false;
      }
      opt.dictionary = v;
    } else if (name == "--port") {
      if (!value(v)) return false;
      if (!ParseCount(v, 65535, opt.port)) {
        error = "--port takes a number from 0 to 65535, not '" + v + "'";
        return false;
      }
    } else if (name == "--cache") {
      if (!value(v)) return false;
      int mb = 0;
      if (!ParseCount(v, 4096, mb)) {
        error = "--cache takes a number of MiB from 0 to 4096, not '" + v + "'";
        return false;
      }
      opt.cache_mb = static_cast<std::size_t>(mb);
    } else if (name == "--kanjidic") {
      if (!value(v)) return false;
      if (v.empty()) {
        error = "--kanjidic needs a file name";
        return false;
      }
      opt.kanjidic = v;
    } else if (name == "--handwriting-model") {
      if (!value(v)) return false;
      if (v.empty()) {
        error = "--handwriting-model needs a file name";
        return false;
      }
      opt.handwriting_model = v;
    } else if (name == "--listen") {
      if (!value(v)) return false;
      if (!IsAddress(v)) {
        error = "--listen takes an IP address, not '" + v + "'";
        return false;
      }
      opt.listen = v;
    } else {
      error = (a.size() > 0 && a[0] == '-' ? "unknown option '" : "unexpected argument '") + a + "'";
      return false;
    }
  }
  return true;
}

ServeSite SiteOver(const ServedDictionary& dictionary, const Kanjidic* kanjidic, const HostRule& host,
                   const KanjiFinding& finding) {
  ServeSite site;
  site.search = [&dictionary](const QueryRequest& r) { return dictionary.Search(r); };
  site.read_text = [&dictionary](std::string_view line) { return dictionary.ReadText(line); };
  site.host = host;
  site.kanjidic_lines = dictionary.is_kanjidic();
  if (kanjidic) {
    const KanjiComponents* components = finding.components;
    const KanjiWords* words = finding.words;
    site.kanji = [kanjidic, components, words](std::string_view word) {
      std::string euc;
      if (!ServedDictionary::ToEuc(word, euc)) euc.clear();
      return KanjiJson(*kanjidic, euc, word, components, words);
    };
  }
  site.components = finding.components;
  site.handwriting = finding.handwriting;
  site.handwriting_note = finding.handwriting_note;
  return site;
}

int ServeMain(int argc, const char* const* argv, const Environment& env) {
  const bool stdout_closed = OpenClosedStandardDescriptors();
  ServeOptions opt;
  std::string error;
  if (!ParseServeOptions(argc, argv, opt, error)) {
    Say(error + " (see zelk-serve --help)");
    return kStartFailed;
  }
  if (opt.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  FileNames names;
  Murvrc(names, env);
  if (!opt.dictionary.empty()) {
    names.Dname = opt.dictionary;
    names.ZKXname = IndexName(opt.dictionary);
  }
  SignalStop signals;
  try {
    const ServedDictionary dictionary(names.Dname, opt.build);
    // KANJIDIC is optional unless named: without it the page has no kanji panel.
    Kanjidic kanjidic;
    bool have_kanjidic = false;
    const std::string kanji_file = KanjidicPath(opt.kanjidic, names.Dname);
    if (!kanji_file.empty()) {
      std::string why;
      have_kanjidic = kanjidic.Load(kanji_file, why);
      if (!have_kanjidic && !opt.kanjidic.empty()) throw ServeError{why};
    }
    // The kanji finders: components with KANJIDIC, the words of a kanji
    // from the dictionary (not when it is KANJIDIC itself), handwriting
    // when the model opens; each is optional, and the page says what is
    // missing.
    KanjiFinding finding;
    KanjiComponents components;
    if (have_kanjidic) {
      std::string why;
      if (!components.Read(KanjiComponentsText(), kanjidic, why)) throw ServeError{why};
      finding.components = &components;
    }
    const KanjiWords words(dictionary.is_kanjidic() ? std::string_view() : dictionary.image());
    finding.words = &words;
    HandwritingRecognizer handwriting;
    const std::string model = opt.handwriting_model.empty() ? kPackagedHandwritingModel : opt.handwriting_model;
    std::string why;
    if (handwriting.Open(model, why)) {
      finding.handwriting = &handwriting;
    } else {
      finding.handwriting_note = "no handwriting model (" + why +
                                 "; install tegaki-zinnia-japanese): the drawing pad is off";
      Say(finding.handwriting_note);
    }
    ServeSite site =
        SiteOver(dictionary, have_kanjidic ? &kanjidic : nullptr, HostRule{opt.listen, 0}, finding);
    AnswerCache answers(opt.cache_mb << 20);
    if (opt.cache_mb > 0) site.answers = &answers;

    WebServer server(site);
    if (!server.Bind(opt.listen, opt.port)) {
      const int why = errno;
      throw ServeError{"cannot listen on " + opt.listen + " port " + std::to_string(opt.port) + ": " +
                       (why ? std::strerror(why) : "the address cannot be used")};
    }
    site.host.port = server.port();
    if (!IsLoopback(opt.listen))
      Say("warning: listening on " + opt.listen + ", so other machines can reach this server");
    const std::string host = opt.listen.find(':') != std::string::npos ? "[" + opt.listen + "]" : opt.listen;
    const std::string address = "http://" + host + ":" + std::to_string(server.port()) + "/";
    // The watch first: once the address is out, nothing may fail to start.
    signals.Watch(server);
    try {
      TellAddress(address, stdout_closed);
    } catch (...) {
      signals.Finish();
      throw;
    }
    signals.AddressTold();
    try {
      server.Run();
    } catch (...) {
      signals.Finish();  // the watch must not outlive the server
      throw;
    }
    signals.Finish();
    if (signals.unheard()) throw ServeError{"standard output was closed before the address " + address + " was read"};
  } catch (const ServeError& e) {
    Say(e.message);
    return kStartFailed;
  } catch (const std::bad_alloc&) {
    Say("out of memory");
    return kStartFailed;
  } catch (const std::exception& e) {
    // A thread, a descriptor or another resource of the system that could
    // not be had (std::system_error, and Boost's own).
    Say(std::string("cannot start: ") + e.what());
    return kStartFailed;
  }
  return 0;
}

}  // namespace zelk
