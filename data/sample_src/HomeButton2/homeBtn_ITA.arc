Velbin home-button menu layout (Italian). The platform's menu draws its three entries itself and reads nothing here.
