// Setting counted quantities back to zero.
#include "count/UPrincipal.h"

void TfrmPrincipal::ZerarQuantidadesClick() {}

void TfrmPrincipal::Zerarquantidadesdetodosprodutos1Click() {}
