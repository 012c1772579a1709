/*
 * Gives each test a fresh temporary folder and names it in kFolderVariable, so library calls made
 * by the test and by peers from startPeer share it. SetUp makes the folder and sets the variable.
 * TearDown releases the peers, deletes their output files and folder, removes the files directly
 * in the shared folder, then the folder itself, and unsets the variable. Peer output goes to a
 * separate temporary folder, so files() sees only what the library wrote. peers and outputs are
 * parallel vectors, and output() finds a peer's file by the peer's address.
 */
#pragma once

// Test fixture: a private folder for the shared files (FRAMESHARE_DIR), and
// frameshare_peer started in it.

#include "testsupport/childprocess.h"
#include "frameshare.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class SharedFolder : public ::testing::Test {
protected:
	// mkdtemp fills in the Xs in place, so pattern holds the created path; a failing ASSERT stops
	// the test before its body runs.
	void SetUp() override
	{
		char pattern[] = "/tmp/frameshare-test-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir = pattern;
		setenv(frameshare::kFolderVariable, dir.c_str(), 1);
	}

	void TearDown() override
	{
		// Peers are released before their files and folders are removed.
		peers.clear();
		for (const std::string &out : outputs)
			unlink(out.c_str());
		if (!outDir.empty())
			rmdir(outDir.c_str());
		// Only top-level entries are unlinked; a leftover sub-folder would make the following
		// rmdir fail.
		for (const std::string &name : files())
			unlink((dir + "/" + name).c_str());
		rmdir(dir.c_str());
		unsetenv(frameshare::kFolderVariable);
	}

	// Names in the folder, sorted, without the peers' output files.
	std::vector<std::string> files() const
	{
		std::vector<std::string> names;
		if (DIR *d = opendir(dir.c_str())) {
			while (dirent *e = readdir(d)) {
				std::string n = e->d_name;
				if (n != "." && n != "..")
					names.push_back(n);
			}
			closedir(d);
		}
		// readdir order is unspecified; sorting makes comparisons with expected vectors stable.
		std::sort(names.begin(), names.end());
		return names;
	}

	bool hasFile(const std::string &name) const
	{
		return access((dir + "/" + name).c_str(), F_OK) == 0;
	}

	// Starts frameshare_peer with arguments; its output goes to a file in
	// a folder of its own (read it with output(peer)).
	ChildProcess &startPeer(const std::vector<std::string> &arguments)
	{
		// The number comes from peers.size() before the push, so the first peer writes peer0.txt
		// and outputs[i] always belongs to peers[i].
		std::string out = outputDir() + "/peer" +
				  std::to_string(peers.size()) + ".txt";
		outputs.push_back(out);
		peers.push_back(std::make_unique<ChildProcess>(
			FRAMESHARE_PEER, arguments,
			std::map<std::string, std::string>{
				{frameshare::kFolderVariable, dir}},
			out));
		return *peers.back();
	}

	std::string output(const ChildProcess &peer) const
	{
		// Matches by address; an unknown peer yields "", so waitForOutput simply times out.
		for (size_t i = 0; i < peers.size(); i++) {
			if (peers[i].get() == &peer) {
				std::ifstream in(outputs[i]);
				std::stringstream text;
				text << in.rdbuf();
				return text.str();
			}
		}
		return "";
	}

	bool waitForOutput(const ChildProcess &peer, const std::string &text)
	{
		// Rereads the whole output file on each check, until the text appears or 10 seconds pass.
		return waitUntil(
			[&] {
				return output(peer).find(text) !=
				       std::string::npos;
			},
			std::chrono::seconds(10));
	}

	std::string dir;

private:
	std::string outputDir()
	{
		// Made on the first startPeer, so tests without peers create no extra folder; TearDown
		// removes it only when it exists.
		if (outDir.empty()) {
			char pattern[] = "/tmp/frameshare-peers-XXXXXX";
			if (mkdtemp(pattern))
				outDir = pattern;
		}
		return outDir;
	}

	std::vector<std::unique_ptr<ChildProcess>> peers;
	std::vector<std::string> outputs;
	std::string outDir;
};
