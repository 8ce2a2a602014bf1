// The embedded fonts, pictures and sounds are linked in through the resource objects that
// CMake adds to this library; this unit only gives the library a body.
namespace zurevid_resources {
int linked = 1;
}
