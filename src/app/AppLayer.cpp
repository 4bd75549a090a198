// Anchor of the desktop shell's object library (the shell's own files join it).
namespace vx::app_layer {
int linked = 1;
}
