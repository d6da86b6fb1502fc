// zoxlobbyclient: one instance's online layer (manager, sign-in, lobby, join
// listener) on the service ZOX_ONLINE names, driven line by line from
// standard input, for tests that run two or more of them on the broker.
//
// Input: "host", "join <lobby id>", "set <key> <value>" (lobby data, as
// the owner), "leave", "quit". Output, one line each
// time it changes: "CLIENT user=<id>" once signed in; "CLIENT lobby state=<s>
// id=<lobby> owner=<user> members=<n> name=<name>"; "CLIENT request
// lobby=<id>" when an invitation or join request handed over a lobby (the
// request is then cleared). Ends on "quit", at the end of its input, or
// when its parent goes.
#include "framework/zoxRegisterLinked.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "social/online/zoxOnline.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialManager.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Command(const std::string& line) {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	if (line == "host") {
		lobby->createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
	} else if (line.rfind("join ", 0) == 0) {
		lobby->joinNewLobby(std::strtoull(line.c_str() + 5, nullptr, 10));
	} else if (line.rfind("set ", 0) == 0) {
		const size_t space = line.find(' ', 4);
		if (space == std::string::npos) {
			std::printf("CLIENT error: set <key> <value>\n");
			return;
		}
		lobby->UpdateGameInfo(line.substr(4, space - 4).c_str(), line.substr(space + 1).c_str());
	} else if (line == "leave") {
		lobby->leave();
	} else {
		std::printf("CLIENT error: unknown command\n");
	}
}

}

int main() {
	zox::RegisterLinked();
	prctl(PR_SET_PDEATHSIG, SIGTERM);
	const pid_t parent = getppid();
	// A tool of the tests: its lobby queries never leave the machine.
	if (zoxCvar* discovery = zox::cCvars->Get("net_lanDiscovery")) {
		discovery->Set("loopback");
	}
	zoxOnline::SelectFromEnvironment();
	if (!zoxSocial::cManager->Init()) {
		std::printf("CLIENT error: the online service did not start\n");
		return 1;
	}
	zoxSocialLobbyJoinListener* listener = zoxSocialLobbyJoinListener::cListener;
	listener->setListenMode(true);

	std::string input;
	std::string reported;
	bool userReported = false;
	for (;;) {
		if (getppid() != parent) {
			break;
		}
		pollfd entry{STDIN_FILENO, POLLIN, 0};
		if (poll(&entry, 1, 20) == 1) {
			char chunk[1024];
			const ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
			if (got <= 0) {
				break;
			}
			input.append(chunk, static_cast<size_t>(got));
		}
		bool quit = false;
		size_t end = 0;
		while ((end = input.find('\n')) != std::string::npos) {
			const std::string line = input.substr(0, end);
			input.erase(0, end + 1);
			if (line == "quit") {
				quit = true;
				break;
			}
			Command(line);
		}
		if (quit) {
			break;
		}
		zoxSocial::cManager->Update();

		zoxOnline::IUser* user = zoxOnline::cApi->User();
		if (!userReported && user && user->SignedIn() && user->LocalId() != 0) {
			userReported = true;
			std::printf("CLIENT user=%" PRIu64 "\n", user->LocalId());
		}
		zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
		char line[512];
		std::snprintf(line, sizeof(line), "CLIENT lobby state=%d id=%" PRIu64 " owner=%" PRIu64 " members=%d name=%s",
			lobby->getState(), lobby->getLobbyID(), lobby->getOwner(), lobby->getNumMembers(), lobby->getName().c_str());
		if (reported != line) {
			reported = line;
			std::printf("%s\n", line);
		}
		if (listener->checkGotJoinRequest()) {
			std::printf("CLIENT request lobby=%" PRIu64 "\n", listener->getLobbyID());
			listener->clearJoinRequest();
		}
		std::fflush(stdout);
	}
	zoxSocial::cManager->Shutdown();
	return 0;
}
