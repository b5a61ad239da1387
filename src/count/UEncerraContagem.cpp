// Closing a count: the balance of every item in batches, then the count finished on the server.
#include "count/UPrincipal.h"

void TfrmPrincipal::pngEncerraClick() {}
