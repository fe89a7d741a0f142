#pragma once

// Forward declarations of another library are fine.
namespace lns {
class Device;
struct Request;
} // namespace lns

namespace shell {

class Kept
{
};

} // namespace shell
