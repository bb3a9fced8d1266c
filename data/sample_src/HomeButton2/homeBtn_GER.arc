Velbin home-button menu layout (German). The platform's menu draws its three entries itself and reads nothing here.
