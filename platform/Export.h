#pragma once

// Marks what crosses a shared-library boundary. Everything else is hidden.
#define QIM_EXPORT __attribute__((visibility("default")))
