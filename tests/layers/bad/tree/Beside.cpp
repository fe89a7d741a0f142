#include "tree/ftree.h"

namespace tree {

void Placed()
{
}

} // namespace tree

// A definition in a lower library's namespace.
namespace shell {
void Helper();
} // namespace shell
