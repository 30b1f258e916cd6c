// The browser tests' server: the tests' loopback server answering from its path table.
#pragma once

#include "tests/support/raw_server.h"

namespace browsertest {

using LoopbackServer = test_support::RawServer;
using test_support::Hang;
using test_support::Page;
using test_support::Reply;

}  // namespace browsertest
