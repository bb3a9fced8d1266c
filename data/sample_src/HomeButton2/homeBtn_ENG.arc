Velbin home-button menu layout (English). The platform's menu draws its three entries itself and reads nothing here.
