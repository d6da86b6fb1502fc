#pragma once
// A program a test runs beside itself, with pipes for its input and output:
// the test writes its input lines and waits on the lines it prints, never
// on time. The bound on a wait is generous: a passing run on a loaded
// machine never reaches it. The program leads a process group of its own,
// ended with the object or, whatever way the test ends, with the test
// (StartedProcessGroups.h): what it starts in turn, even to outlive it,
// goes with it. Its standard error goes to a file of its own, never to the
// test's (a test runner waits on whoever holds that open), and is shown
// when the test failed.
#include "StartedProcessGroups.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class ChildProgram {
public:
	static constexpr int WAIT_MS = 30000;

	// environment: "NAME=value" entries added to the test's own; folder: the
	// working folder (empty: the test's).
	ChildProgram(const char* path, const std::vector<std::string>& arguments,
		const std::vector<std::string>& environment = {}, const std::filesystem::path& folder = {}) {
		int in[2];
		int out[2];
		if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
			return;
		}
		m_errors = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
		const pid_t parent = getpid();
		m_pid = fork();
		if (m_pid == 0) {
			setpgid(0, 0);
			// A test program that dies takes it along (what it starts goes with
			// the group, ended by the guard or the test runner's).
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			if (getppid() != parent) {
				_exit(125);
			}
			dup2(in[0], STDIN_FILENO);
			dup2(out[1], STDOUT_FILENO);
			const int errors = m_errors >= 0 ? m_errors : open("/dev/null", O_WRONLY);
			dup2(errors, STDERR_FILENO);
			if (!folder.empty() && chdir(folder.c_str()) != 0) {
				_exit(126);
			}
			for (const std::string& variable : environment) {
				putenv(const_cast<char*>(variable.c_str()));
			}
			std::vector<char*> line = {const_cast<char*>(path)};
			for (const std::string& argument : arguments) {
				line.push_back(const_cast<char*>(argument.c_str()));
			}
			line.push_back(nullptr);
			execv(path, line.data());
			_exit(127);
		}
		if (m_pid > 0) {
			setpgid(m_pid, m_pid);
			StartedProcessGroups::Add(m_pid);
		}
		close(in[0]);
		close(out[1]);
		m_input = in[1];
		m_output = out[0];
	}
	~ChildProgram() {
		// The whole group, ended or not: what the program started is in it.
		StartedProcessGroups::End(m_pid);
		if (::testing::Test::HasFailure() && !Errors().empty()) {
			std::fprintf(stderr, "standard error of process %d:\n%s", static_cast<int>(m_pid), Errors().c_str());
		}
		close(m_input);
		close(m_output);
		close(m_errors);
	}
	ChildProgram(const ChildProgram&) = delete;
	ChildProgram& operator=(const ChildProgram&) = delete;

	void Write(const std::string& text) const {
		ASSERT_EQ(write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
	}
	// The next line printed, without its end; empty once the program ended
	// or when nothing came within the bound.
	std::string Line() {
		std::string line;
		NextLine(Deadline(), line);
		return line;
	}
	// Reads lines until one starts with prefix: that line, or empty when the
	// program ended or no such line came within the bound.
	std::string WaitFor(const std::string& prefix) {
		const auto deadline = Deadline();
		std::string line;
		while (NextLine(deadline, line)) {
			if (line.rfind(prefix, 0) == 0) {
				return line;
			}
		}
		return std::string();
	}
	// Sends the program a signal, as a host's terminal or service manager would.
	void Signal(int number) const { kill(m_pid, number); }
	// Everything read so far.
	const std::string& Seen() const { return m_seen; }
	// Waits for the program to end: its exit status, -1 when it did not exit.
	// The program stays unreaped till the object goes, so that its group's
	// number stays this test's.
	int Status() const {
		siginfo_t info{};
		if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0) {
			return -1;
		}
		return info.si_code == CLD_EXITED ? info.si_status : -1;
	}
	// What the program wrote on its standard error so far.
	std::string Errors() const {
		std::string text;
		char chunk[1024];
		ssize_t got = 0;
		for (off_t at = 0; m_errors >= 0 && (got = pread(m_errors, chunk, sizeof(chunk), at)) > 0; at += got) {
			text.append(chunk, static_cast<size_t>(got));
		}
		return text;
	}
	// Reads lines until one starting with each prefix came, in whichever
	// order they come: those lines, in the prefixes' order (a missing one
	// empty, once the program ended or the bound passed).
	std::vector<std::string> WaitForEach(const std::vector<std::string>& prefixes) {
		const auto deadline = Deadline();
		std::vector<std::string> found(prefixes.size());
		size_t left = prefixes.size();
		std::string line;
		while (left > 0 && NextLine(deadline, line)) {
			for (size_t i = 0; i < prefixes.size(); ++i) {
				if (found[i].empty() && line.rfind(prefixes[i], 0) == 0) {
					found[i] = line;
					--left;
					break;
				}
			}
		}
		return found;
	}

private:
	using clock_t = std::chrono::steady_clock;
	static clock_t::time_point Deadline() { return clock_t::now() + std::chrono::milliseconds(WAIT_MS); }
	// False once the program ended or the deadline passed.
	bool NextLine(clock_t::time_point deadline, std::string& line) {
		for (;;) {
			const size_t end = m_pending.find('\n');
			if (end != std::string::npos) {
				line = m_pending.substr(0, end);
				m_pending.erase(0, end + 1);
				m_seen += line + "\n";
				return true;
			}
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_t::now());
			pollfd entry{m_output, POLLIN, 0};
			char chunk[1024];
			ssize_t got = 0;
			if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) != 1 ||
				(got = read(m_output, chunk, sizeof(chunk))) <= 0) {
				line.clear();
				return false;
			}
			m_pending.append(chunk, static_cast<size_t>(got));
		}
	}

	pid_t m_pid = -1;
	int m_input = -1;
	int m_output = -1;
	int m_errors = -1;
	std::string m_pending;
	std::string m_seen;
};
