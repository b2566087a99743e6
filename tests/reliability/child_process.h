#pragma once
// Runs a piece of a test in a child process of its own, for what must not touch the test
// program itself: a file size limit, or giving up the rights of the superuser.

#include <functional>
#include <string>

namespace tarvik::testing {

// Runs `body` in a forked child and answers the text it returned, or a description of how
// the child ended when it did not return.
std::string RunInChild(const std::function<std::string()>& body);

// In a child: gives up the superuser's rights for those of "nobody", so that permissions
// hold. Answers false when that cannot be done. An ordinary user keeps its rights.
bool DropSuperuserRights();

}  // namespace tarvik::testing
