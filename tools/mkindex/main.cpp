// zelk-mkindex DICTIONARY [--slots N]: builds and writes the index of a
// dictionary with the viewer's own load, scan, sort and write, so the file
// is the one the viewer would write, at the path the viewer derives from
// the same argument. Nothing is asked and no screen is opened.
//
// Exit status 0 when the index is written; 1 with a one-line reason on
// standard error otherwise, and then no index file was written or changed
// (the write goes through a temporary file that replaces the index only
// when complete).
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "dict/dict_state.h"
#include "dict/file_names.h"
#include "dict/check_record.h"
#include "platform/ordinary_file.h"
#include "platform/exit_request.h"
#include "platform/last_resort.h"
#include "query/query.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kOverflow[] = "Index table overflow.";  // how the build's overflow message begins
constexpr char kUsage[] = "usage: zelk-mkindex DICTIONARY [--slots N]";
constexpr auto kQuietTime = std::chrono::seconds(1);  // work shorter than this shows no progress
constexpr auto kPoll = std::chrono::milliseconds(100);

int Fail(const std::string& reason) {
  std::fprintf(stderr, "zelk-mkindex: %s\n", reason.c_str());
  return 1;
}

// Status 1 when what was printed on standard output could not be written
// (a full disk, /dev/full); otherwise status.
int Flushed(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  return Fail(std::string("cannot write to standard output: ") + std::strerror(errno ? errno : EIO));
}

// The first line of a message that holds text, without its line end.
std::string FirstLine(const std::string& message) {
  std::size_t start = message.find_first_not_of('\n');
  if (start == std::string::npos) return {};
  return message.substr(start, message.find('\n', start) - start);
}

struct Arguments {
  const char* dictionary = nullptr;
  std::size_t slots = zelk::kIndexSlots;
};

bool ParseSlots(const char* text, std::size_t& slots) {
  if (!text || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (errno || *end || n < 1 || n > UINT32_MAX) return false;
  slots = static_cast<std::size_t>(n);
  return true;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--slots") == 0) {
      if (!ParseSlots(i + 1 < argc ? argv[i + 1] : nullptr, args.slots)) return false;
      ++i;
    } else if (!args.dictionary && argv[i][0] != '\0') {
      args.dictionary = argv[i];
    } else {
      return false;
    }
  }
  return args.dictionary != nullptr;
}

// Why the dictionary cannot be loaded, from the file system's point of view.
std::string CannotLoad(const std::string& Dname, const zelk::ExitRequest& request) {
  struct stat st{};
  if (::stat(Dname.c_str(), &st) != 0) return Dname + ": " + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return Dname + ": is a directory";
  return Dname + ": " + FirstLine(request.message);
}

// The line for a write that failed, with its reason; empty when written.
std::string Written(const zelk::SafeWriteResult& result, const std::string& path,
                    const std::string& Dname) {
  const std::string reason = std::strerror(result.error ? result.error : EIO);
  switch (result.status) {
    case zelk::SafeWriteStatus::kWritten:
      return {};
    case zelk::SafeWriteStatus::kSameFile:
      return Dname + ": the index would be written over the dictionary itself";
    case zelk::SafeWriteStatus::kCannotOpen:
      return "Cannot open " + path + " for writing: " + reason;
    case zelk::SafeWriteStatus::kCannotWrite:
      break;
  }
  return "Cannot write " + path + ": " + reason;
}

// Names each step on standard error once the work has taken over a second.
class Progress {
 public:
  // Without a thread to be had, the work goes on without progress lines.
  Progress() : start_(Clock::now()) {
    try {
      thread_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
    }
  }
  ~Progress() { Finish(); }

  void Step(const std::string& step) {
    std::lock_guard lock(mutex_);
    step_ = step;
  }

  void Finish() {
    {
      std::lock_guard lock(mutex_);
      if (done_) return;
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (shown_) {
      const std::chrono::duration<double> took = Clock::now() - start_;
      std::fprintf(stderr, "zelk-mkindex: done in %.1f s\n", took.count());
    }
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_until(lock, start_ + kQuietTime, [this] { return done_; })) return;
    std::string last;
    while (!done_) {
      if (step_ != last) {
        std::fprintf(stderr, "zelk-mkindex: %s...\n", step_.c_str());
        last = step_;
        shown_ = true;
      }
      wake_.wait_for(lock, kPoll, [this] { return done_; });
    }
  }

  const Clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string step_;
  bool done_ = false;
  bool shown_ = false;
  std::thread thread_;
};

// Where the viewer's own progress lines go: they are not this tool's output.
struct QuietConsole {
  QuietConsole() : sink(::open_memstream(&bytes, &size)) {
    con.out = sink ? sink : stderr;
    con.err = stderr;
  }
  ~QuietConsole() {
    if (sink) std::fclose(sink);
    std::free(bytes);
  }
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* sink;
  zelk::Console con;
};

int MakeIndex(const Arguments& args) {
  QuietConsole quiet;
  zelk::FileNames names;
  const char* const argv[] = {"zelk", args.dictionary, nullptr};
  zelk::CommandLine(names, 2, argv, quiet.con);
  if (zelk::IndexIsDictionary(names.Dname, names.ZKXname))
    return Fail(names.Dname + ": the index would be written over the dictionary itself");

  zelk::DictState dict;
  dict.capacity = args.slots;
  zelk::ExSet(dict);
  Progress progress;

  progress.Step("reading " + names.Dname);
  zelk::AwaitSettled(names.Dname);  // so that what is read can be vouched for
  try {
    zelk::LoadImage(dict, names.Dname, quiet.con);
  } catch (const zelk::ExitRequest& request) {
    progress.Finish();
    return Fail(CannotLoad(names.Dname, request));
  }

  // The query index, built from the same image while the viewer's is.
  const std::string ZKQname = zelk::QueryIndexName(names.Dname);
  zelk::QueryIndex query;
  std::string query_failure;
  std::exception_ptr query_escaped;
  auto build_query = [&] {
    try {
      zelk::BuildQueryIndexOfImage({reinterpret_cast<const char*>(dict.db.data()), dict.dbyte + 1},
                                   names.Dname, query);
    } catch (const zelk::QueryError& e) {
      query_failure = names.Dname + ": " + e.message;
    } catch (...) {
      query_escaped = std::current_exception();  // thrown again on this thread
    }
  };
  std::thread query_build;
  try {
    query_build = std::thread(build_query);
  } catch (const std::system_error&) {
    build_query();  // no thread to be had: here, first
  }
  struct Join {  // on every way out, the build is waited for
    std::thread& t;
    void operator()() {
      if (t.joinable()) t.join();
    }
    ~Join() { (*this)(); }
  } wait_query{query_build};

  progress.Step("scanning and sorting the words of " + names.Dname);
  try {
    zelk::BuildIndex(dict, quiet.con);
  } catch (const zelk::ExitRequest& request) {
    wait_query();
    progress.Finish();
    if (request.message.find(kOverflow) != 0) return Fail(FirstLine(request.message));
    return Fail(names.Dname + ": index table overflow with " + std::to_string(args.slots) +
                " slots; it needs " + std::to_string(zelk::IndexSlotsNeeded(dict)) +
                " (--slots)");
  }

  wait_query();
  if (query_escaped) std::rethrow_exception(query_escaped);
  if (!query_failure.empty()) {
    progress.Finish();
    return Fail(query_failure);
  }
  // Both files are written whole before either replaces the old one.
  progress.Step("writing " + names.ZKXname + " and " + ZKQname);
  zelk::RemoveLeftoverTemporaries(names.ZKXname, names.Dname);
  zelk::PreparedWrite zkx, zkq;
  const std::string failed = Written(zelk::PrepareIndexFile(dict, names.ZKXname, names.Dname, zkx),
                                     names.ZKXname, names.Dname);
  if (!failed.empty()) {
    progress.Finish();
    return Fail(failed);
  }
  const std::string failed_query = Written(
      zelk::PrepareQueryIndexFile(query, ZKQname, names.Dname, zkq), ZKQname, names.Dname);
  if (!failed_query.empty()) {
    progress.Finish();
    return Fail(failed_query);
  }
  std::string renamed = Written(zkx.Commit(), names.ZKXname, names.Dname);
  if (renamed.empty()) renamed = Written(zkq.Commit(), ZKQname, names.Dname);
  if (!renamed.empty()) {
    progress.Finish();
    return Fail(renamed);
  }
  zelk::LeaveBuildRecord(dict, names, query, ZKQname);
  progress.Finish();
  std::printf("zelk-mkindex: %u index entries of %s written to %s\n",
              static_cast<unsigned>(dict.indptr), names.Dname.c_str(), names.ZKXname.c_str());
  std::printf("zelk-mkindex: query index of %s written to %s\n", names.Dname.c_str(),
              ZKQname.c_str());
  return Flushed(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n"
                "Builds and writes the index of an EDICT-format dictionary as the viewer\n"
                "would: the same file, at the same path (the extension cut off, .zkx added).\n"
                "  --slots N   the index table's slots (default %zu, this build's)\n"
                "Exit status 0 when the index is written, 1 with the reason otherwise.\n",
                kUsage, zelk::kIndexSlots);
    return Flushed(0);
  }
  Arguments args;
  if (!ParseArguments(argc, argv, args)) return Fail(kUsage);
  // Blocks past 128 KiB are mapped, and unmapped when freed, however many
  // were freed before: else the frequency files' reading raises the bound,
  // and the build's large arrays stay in the heap past their use.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  try {
    return MakeIndex(args);
  } catch (...) {
    return zelk::ReportEscaped("zelk-mkindex");
  }
}
