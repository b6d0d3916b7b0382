#include "report/model.hpp"
