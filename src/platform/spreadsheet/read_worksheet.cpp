#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <sstream>
#include <utility>

#include "platform/workbook.h"

namespace stockbook {
namespace {

// Runs in a process of its own, so that no damaged file can crash or hang the program, and ends with the program
// even while it waits for a file that never comes. Ends each cell with a NUL.
constexpr const char* reader = R"(
import ctypes, datetime, decimal, io, os, resource, signal, sys, xlrd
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

def text(cell):
    if cell.ctype == xlrd.XL_CELL_DATE:
        return moment(cell.value)
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        whole = cell.value.is_integer() and abs(cell.value) < 2 ** 53
        return format(decimal.Decimal(int(cell.value) if whole else '%.15g' % cell.value), 'f')
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return 'TRUE' if cell.value else 'FALSE'
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code.get(cell.value, '#N/A')
    return cell.value.replace('\0', '\ufffd')

for row in range(sheet.nrows):
    cells = [text(cell) for cell in sheet.row(row)[:columns]]
    cells += [''] * (columns - len(cells))
    sys.stdout.buffer.write(''.join(cell + '\0' for cell in cells).encode('utf-8', 'replace'))
)";

// What the reader may hand back. No genuine sheet of opening stock comes near: a code, a quantity or a price takes a
// few dozen bytes, and the 65,536 rows that an .xls sheet can have at most take some megabytes of such cells. A hostile
// workbook can have its cells share one text of 32,767 characters, and expand to gigabytes.
constexpr std::size_t longest_cell = 1'000;
constexpr std::size_t most_bytes = 32 << 20;

// A program whose standard output we read. It does not outlive this object.
class Child {
public:
    explicit Child(std::vector<std::string> command) {
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) throw WorkbookError("无法启动读取程序");
        output_ = ends[0];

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
        close(ends[1]);
        if (error != 0) {
            close(output_);
            throw WorkbookError("无法启动读取程序 " + command[0]);
        }
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    ~Child() {
        close(output_);
        if (pid_ == 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    // Gives up as soon as more than `most` bytes have come.
    std::string read_all(std::chrono::milliseconds time_limit, std::size_t most) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + time_limit;
        std::string output;
        std::array<char, 65536> buffer{};
        while (Clock::now() < deadline) {
            pollfd readable{.fd = output_, .events = POLLIN};
            if (poll(&readable, 1, 50) <= 0) continue;
            const ssize_t count = read(output_, buffer.data(), buffer.size());
            if (count == 0) return output;
            if (count > 0) output.append(buffer.data(), static_cast<std::size_t>(count));
            if (output.size() > most) throw WorkbookError("工作表的内容超过了导入的上限");
        }
        throw WorkbookError("读取文件超时");
    }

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

Worksheet read_worksheet(const std::string& path, std::size_t columns, std::chrono::milliseconds time_limit) {
    Child child({STOCKBOOK_PYTHON, "-I", "-c", reader, path, std::to_string(columns), std::to_string(getpid())});
    std::istringstream cells(child.read_all(time_limit, most_bytes));
    if (!child.succeeded()) throw WorkbookError("文件不存在、已损坏或不是 .xls 工作簿：" + path);

    Worksheet sheet;
    for (std::string cell; std::getline(cells, cell, '\0');) {
        if (cell.size() > longest_cell) throw WorkbookError("工作表中有超过导入上限的长单元格");
        if (sheet.empty() || sheet.back().size() == columns) sheet.emplace_back();
        sheet.back().push_back(std::move(cell));
    }
    return sheet;
}

}  // namespace stockbook
