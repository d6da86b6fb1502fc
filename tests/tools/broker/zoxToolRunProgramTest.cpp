// How the lobby broker and the stand-in master end, as a host runs them for
// players elsewhere: they serve on past any span of time and past the end
// of the process that started them, until SIGINT or SIGTERM, which they
// answer with a line and a clean exit; a test run's limit or tie to its
// parent ends them only when asked for. The run's clock is started past
// 600 s rather than waited for. Every step waits on what a program printed
// or on the socket's own answer.
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct tool_s {
	const char* path;
	// How its lines start.
	const char* name;
};

const tool_s kTools[] = {{ZOX_MASTER, "MASTER"}, {ZOX_BROKER, "BROKER"}};

std::string ListeningPrefix(const tool_s& tool) { return std::string(tool.name) + " listening 127.0.0.1:"; }

uint16_t ListeningPort(ChildProgram& program, const tool_s& tool) {
	const std::string line = program.WaitFor(ListeningPrefix(tool));
	return line.empty() ? 0 : static_cast<uint16_t>(std::atoi(line.c_str() + ListeningPrefix(tool).size()));
}

// What a shell that started a tool in the background shows: the tool's pid
// (the shell's "PID" line) and the port it listens on. The two come from
// two processes, so in either order.
struct started_s {
	pid_t pid = 0;
	uint16_t port = 0;
};

started_s StartedTool(ChildProgram& starter, const tool_s& tool) {
	const std::vector<std::string> lines = starter.WaitForEach({"PID ", ListeningPrefix(tool)});
	started_s started;
	if (!lines[0].empty()) {
		started.pid = static_cast<pid_t>(std::atoi(lines[0].c_str() + 4));
	}
	if (!lines[1].empty()) {
		started.port = static_cast<uint16_t>(std::atoi(lines[1].c_str() + ListeningPrefix(tool).size()));
	}
	return started;
}

sockaddr_in Loopback(uint16_t port) {
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(port);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return address;
}

// Whether the tool still answers a request on its port: the master a
// datagram that is no request (it says it ignored it), the broker a line
// that is none (it answers "* ERROR").
bool Serves(ChildProgram& program, const tool_s& tool, uint16_t port) {
	const sockaddr_in to = Loopback(port);
	if (std::string(tool.name) == "MASTER") {
		const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		const std::string bytes(7, 'x');
		sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
		close(fd);
		return !program.WaitFor("MASTER ignored 7 bytes").empty();
	}
	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	std::string answer;
	if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0 &&
		send(fd, "garbage\n", 8, MSG_NOSIGNAL) == 8) {
		char chunk[512];
		pollfd entry{fd, POLLIN, 0};
		ssize_t got = 0;
		while (answer.find("* ERROR") == std::string::npos && poll(&entry, 1, ChildProgram::WAIT_MS) == 1 &&
			   (got = recv(fd, chunk, sizeof(chunk), 0)) > 0) {
			answer.append(chunk, static_cast<size_t>(got));
		}
	}
	close(fd);
	return answer.find("* ERROR") != std::string::npos;
}

struct endRow_s {
	const char* name;
	std::vector<std::string> arguments;
	// 0: ends on its own, with the line.
	int signal;
	const char* line;
};

const endRow_s kEnds[] = {
	{"SIGTERM ends a run past 600 s", {"--clock-start", "601"}, SIGTERM, "stopping on SIGTERM"},
	{"and so does SIGINT", {"--clock-start", "100000"}, SIGINT, "stopping on SIGINT"},
	{"a test run's limit ends it when reached", {"--clock-start", "601", "--run-limit", "600"}, 0,
		"stopping: its run limit of 600 s is reached"},
};

TEST(ToolRunProgram, BothServePastAnyTimeUntilASignalOrTheLimitAskedForEndsThemWithALine) {
	for (const tool_s& tool : kTools) {
		for (const endRow_s& row : kEnds) {
			SCOPED_TRACE(std::string(tool.name) + ": " + row.name);
			std::vector<std::string> arguments = {"--port", "0"};
			arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
			ChildProgram program(tool.path, arguments);
			const uint16_t port = ListeningPort(program, tool);
			ASSERT_NE(port, 0) << program.Seen();
			const std::string stopping = std::string(tool.name) + " " + row.line;
			if (row.signal != 0) {
				EXPECT_TRUE(Serves(program, tool, port)) << program.Seen();
				program.Signal(row.signal);
			}
			EXPECT_EQ(program.WaitFor(tool.name + std::string(" stopping")), stopping) << program.Seen();
			EXPECT_EQ(program.Status(), 0);
		}
	}
}

TEST(ToolRunProgram, TheStartersLinesAreReadInWhicheverOrderTheyCome) {
	// A busy machine lets the tool say it listens before the shell says its pid.
	struct {
		const char* name;
		const char* script;
	} const orders[] = {
		{"pid first", "echo 'PID 4321'; echo 'MASTER listening 127.0.0.1:5029'; read -r done"},
		{"listening first", "echo 'MASTER listening 127.0.0.1:5029'; echo 'PID 4321'; read -r done"},
		{"other lines between", "echo 'MASTER ignored 7 bytes'; echo 'MASTER listening 127.0.0.1:5029'; echo x; "
								"echo 'PID 4321'; read -r done"},
	};
	for (const auto& order : orders) {
		SCOPED_TRACE(order.name);
		ChildProgram starter("/bin/sh", {"-c", order.script});
		const started_s started = StartedTool(starter, kTools[0]);
		EXPECT_EQ(started.pid, 4321) << starter.Seen();
		EXPECT_EQ(started.port, 5029) << starter.Seen();
		starter.Write("end\n");
		EXPECT_EQ(starter.Status(), 0);
	}
}

TEST(ToolRunProgram, BothOutliveTheProcessThatStartedThemUnlessTiedToIt) {
	for (const tool_s& tool : kTools) {
		for (const bool tied : {false, true}) {
			SCOPED_TRACE(std::string(tool.name) + (tied ? ": tied" : ": not tied"));
			// A shell starts the tool and ends once told, as a host's login
			// session or a launcher does; the tool's lines still come here.
			std::vector<std::string> arguments = {
				"-c", "\"$0\" \"$@\" & echo \"PID $!\"; read -r done", tool.path, "--port", "0"};
			if (tied) {
				arguments.push_back("--exit-with-parent");
			}
			// The tool stays in the shell's process group, which the starter's
			// guard ends however this test ends.
			ChildProgram starter("/bin/sh", arguments);
			const started_s started = StartedTool(starter, tool);
			ASSERT_NE(started.pid, 0) << starter.Seen();
			const pid_t toolPid = started.pid;
			const uint16_t port = started.port;
			starter.Write("end\n");
			EXPECT_EQ(starter.Status(), 0);
			if (tied) {
				EXPECT_EQ(starter.WaitFor(tool.name + std::string(" stopping")),
					tool.name + std::string(" stopping: the process that started it ended"))
					<< starter.Seen();
			} else {
				ASSERT_NE(port, 0) << starter.Seen();
				EXPECT_TRUE(Serves(starter, tool, port)) << starter.Seen();
				kill(toolPid, SIGTERM);
				EXPECT_EQ(starter.WaitFor(tool.name + std::string(" stopping")),
					tool.name + std::string(" stopping on SIGTERM"))
					<< starter.Seen();
			}
			// The tool is no child of this test: its end shows as the pipe's.
			EXPECT_EQ(starter.Line(), "");
			if (kill(toolPid, 0) == 0) {
				kill(toolPid, SIGKILL);
			}
		}
	}
}

}
