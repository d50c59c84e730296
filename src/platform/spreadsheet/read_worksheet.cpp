/*
 * Reads the first sheet of an .xls workbook by running an embedded Python script in a child
 * process, and keeps the cells as one string with an index of where each ends. The child's output
 * is drained until end-of-file, a size limit or a time limit, and only then is its exit status
 * asked for, since output cut short looks like a smaller sheet. Limits and failed reads surface as
 * WorkbookError, and leaving the call, by return or by throw, also disposes of the child. Lookups
 * afterwards are arithmetic on the index and copy nothing.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <csignal>
#include <limits>
#include <utility>

#include "platform/workbook.h"

namespace stockbook {
namespace {

// Runs in a process of its own, so that no damaged file can crash or hang the program, and ends with the program
// even while it waits for a file that never comes. Ends each cell with a NUL.
constexpr const char* reader = R"(
import sys
# xlrd loads the modules of the newer format and of its dumps, which take longer to load than all the rest that the
# reader uses and which no .xls file calls on: each is loaded only when something reaches into it.
class Later(type(sys)):
    def __getattr__(self, name):
        if sys.modules.get(self.__name__) is self:
            del sys.modules[self.__name__]
        return getattr(__import__(self.__name__), name)
for name in ('pprint', 'zipfile'):
    sys.modules.setdefault(name, Later(name))
import ctypes, datetime, io, os, resource, signal, xlrd
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
if os.getppid() != int(sys.argv[3]):
    sys.exit(1)
limits = [each for each in resource.getrlimit(resource.RLIMIT_AS) if each != resource.RLIM_INFINITY]
resource.setrlimit(resource.RLIMIT_AS, (min(limits + [2 << 30]),) * 2)
contents, columns = open(sys.argv[1], 'rb').read(), int(sys.argv[2])
if not contents or contents.startswith(b'PK'):
    sys.exit(1)
book = xlrd.open_workbook(file_contents=contents, logfile=io.StringIO(), on_demand=True)
sheet = book.sheet_by_index(0)

# As a spreadsheet shows it, so that a date is no number; one that it cannot show is hashes.
def moment(serial):
    try:
        year, month, day, hour, minute, second = xlrd.xldate_as_tuple(serial, book.datemode)
    except xlrd.XLDateError:
        return '########'
    clock = datetime.time(hour, minute, second).isoformat()
    if (year, month, day) == (0, 0, 0):
        return clock
    date = datetime.date(year, month, day).isoformat()
    return date if clock == '00:00:00' else date + ' ' + clock

# As a spreadsheet shows a cell. A number is in plain digits, to 15 of them; only one that Python would write with an
# exponent, or none at all, needs the decimal module, which is loaded only then.
def text(kind, value):
    if kind == xlrd.XL_CELL_NUMBER:
        if value.is_integer() and abs(value) < 2 ** 53:
            return str(int(value))
        shown = '%.15g' % value
        if 'e' not in shown and 'n' not in shown:
            return shown
        import decimal
        return format(decimal.Decimal(shown), 'f')
    if kind == xlrd.XL_CELL_DATE:
        return moment(value)
    if kind == xlrd.XL_CELL_BOOLEAN:
        return 'TRUE' if value else 'FALSE'
    if kind == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code.get(value, '#N/A')
    return value.replace('\0', '\ufffd')

# A column at a time, for most cells are texts, which need no call; a text without a NUL stays the sheet's own. A
# column's numbers are mostly a few figures over and over, and each figure is written once: numbers that are equal
# are written alike, 0 and -0 too, and a NaN, which equals nothing, is written each time.
def column(index):
    if index >= sheet.ncols:
        return [''] * sheet.nrows
    is_text, is_number, written = xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER, {}
    def number(value):
        shown = written[value] = text(is_number, value)
        return shown
    return [value.replace('\0', '\ufffd') if kind == is_text
            else (written.get(value) or number(value)) if kind == is_number
            else text(kind, value)
            for kind, value in zip(sheet.col_types(index), sheet.col_values(index))]

# A thousand rows at a time, so that a sheet far beyond the limit is refused long before it has all been written.
rows = list(zip(*(column(index) for index in range(columns))))
for start in range(0, len(rows), 1000):
    cells = [cell for row in rows[start:start + 1000] for cell in row]
    sys.stdout.buffer.write(('\0'.join(cells) + '\0').encode('utf-8', 'replace'))
# Without taking the sheet apart again, which takes longer than writing it out.
sys.stdout.flush()
os._exit(0)
)";

// What the reader may hand back. No genuine sheet of opening stock comes near: a code, a quantity or a price takes a
// few dozen bytes, and the 65,536 rows that an .xls sheet can have at most take some megabytes of such cells. A hostile
// workbook can have its cells share one text of 32,767 characters, and expand to gigabytes.
constexpr std::size_t longest_cell = 1'000;
constexpr std::size_t most_bytes = 32 << 20;

// A program whose standard output we read. It does not outlive this object.
class Child {
public:
    // A constructor that throws gets no destructor call, so the failure path closes both pipe ends
    // itself.
    explicit Child(std::vector<std::string> command) {
        std::array<int, 2> ends{};
        // With O_CLOEXEC the child loses both original ends at exec and keeps just the copy that
        // dup2 makes as its standard output, which does not inherit the flag.
        if (pipe2(ends.data(), O_CLOEXEC) != 0) throw WorkbookError("无法启动读取程序");
        output_ = ends[0];

        // These pointers lead into `command`, taken by value so that its words are writable and
        // outlive the spawn. The list must end with a null pointer.
        std::vector<char*> arguments;
        arguments.reserve(command.size() + 1);
        for (std::string& word : command) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int error = posix_spawn(&pid_, arguments[0], &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // While this process still held a write end, `read` would never report end-of-file, even
        // after the child had exited.
        close(ends[1]);
        if (error != 0) {
            close(output_);
            throw WorkbookError("无法启动读取程序 " + command[0]);
        }
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // A pid of 0 means that `succeeded` has already reaped the child; passing it to `kill` would
    // signal this program's whole process group. Otherwise SIGKILL, which cannot be ignored, keeps
    // the wait short, and the wait leaves no zombie.
    ~Child() {
        close(output_);
        if (pid_ == 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    // Gives up as soon as more than `most` bytes have come.
    std::string read_all(std::chrono::milliseconds time_limit, std::size_t most) {
        using Clock = std::chrono::steady_clock;
        // One deadline covers the whole output, so a child that trickles bytes gains no time.
        const auto deadline = Clock::now() + time_limit;
        std::string output;
        std::array<char, 65536> buffer{};
        while (Clock::now() < deadline) {
            pollfd readable{.fd = output_, .events = POLLIN};
            // Waits in slices of 50 ms, so that the deadline is looked at even while the child is
            // silent.
            if (poll(&readable, 1, 50) <= 0) continue;
            const ssize_t count = read(output_, buffer.data(), buffer.size());
            // End-of-file says that the output is over, not that it is whole: the caller must
            // still ask `succeeded`.
            if (count == 0) return output;
            if (count > 0) output.append(buffer.data(), static_cast<std::size_t>(count));
            if (output.size() > most) throw WorkbookError("工作表的内容超过了导入的上限");
        }
        throw WorkbookError("读取文件超时");
    }

    // Call it once, after `read_all` has returned. Clearing `pid_` keeps the destructor from
    // killing a pid that the system may have given to another process. Status 0 means a normal
    // exit with code 0; a signal, another code or a failed wait leaves something else.
    bool succeeded() {
        int status = -1;
        waitpid(std::exchange(pid_, 0), &status, 0);
        return status == 0;
    }

private:
    pid_t pid_ = 0;
    int output_ = -1;
};

}  // namespace

// Notes where each cell ends. For two columns and the cells "A", "7", "B" and an empty one, each
// with its NUL, the string has 7 bytes and `ends_` becomes 1, 3, 5, 6.
Worksheet::Worksheet(std::string cells, std::size_t columns) : cells_(std::move(cells)), columns_(columns) {
    assert(columns_ > 0 && "a sheet has a column at least");
    // Keeps the narrowing to 32 bits below lossless.
    if (cells_.size() > std::numeric_limits<std::uint32_t>::max()) throw WorkbookError("工作表的内容超过了导入的上限");
    ends_.reserve(static_cast<std::size_t>(std::ranges::count(cells_, '\0')) + 1);
    for (std::size_t start = 0; start < cells_.size();) {
        // A last cell without a NUL ends where the string does.
        const std::size_t end = std::min(cells_.find('\0', start), cells_.size());
        // Counted in UTF-8 bytes, not characters: at three bytes each, 333 Chinese characters
        // still fit.
        if (end - start > longest_cell) throw WorkbookError("工作表中有超过导入上限的长单元格");
        ends_.push_back(static_cast<std::uint32_t>(end));
        start = end + 1;
    }
}

// The view points into this sheet's own string, so it must not outlive the sheet. Rows past the
// end read as empty, like blank cells; `column` must be below `columns_`, or the place falls in a
// later row. In the example above, cell(1, 0) is place 2: it starts at 3 + 1 = 4, ends at 5 and
// gives "B".
std::string_view Worksheet::cell(std::size_t row, std::size_t column) const {
    const std::size_t place = row * columns_ + column;
    if (place >= ends_.size()) return {};
    const std::size_t start = place == 0 ? 0 : ends_[place - 1] + std::size_t{1};
    return std::string_view(cells_).substr(start, ends_[place] - start);
}

Worksheet read_worksheet(const std::string& path, std::size_t columns, std::chrono::milliseconds time_limit) {
    // `-I` shuts out Python's environment variables and the user's own packages. Our pid goes
    // along so that the reader can tell whether this program died before the reader had tied its
    // life to it.
    Child child({STOCKBOOK_PYTHON, "-I", "-c", reader, path, std::to_string(columns), std::to_string(getpid())});
    // Reading comes before waiting: a child with more output than the pipe holds would block and
    // never exit.
    std::string cells = child.read_all(time_limit, most_bytes);
    if (!child.succeeded()) throw WorkbookError("文件不存在、已损坏或不是 .xls 工作簿：" + path);
    return {std::move(cells), columns};
}

}  // namespace stockbook
