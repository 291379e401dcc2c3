// Settings for the memory allocator the program is linked with (jemalloc, in
// builds without sanitizers). jemalloc reads this string when it starts.
//
// thp:always asks for transparent huge pages for the allocator's memory. The
// exports build arrays of tens of megabytes (shapelib's record offsets and
// shape index, the XML writer's pass record): in 2 MB pages they take a few
// page faults instead of thousands, and far fewer TLB misses, which is a
// large part of an export's time in a virtual machine.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
